#pragma once
// A recorded stream of events, one per line, as `tessaro-clocks --record` writes it and
// `--replay` and the tests read it:
//
//   arrival<TAB>EvCode<TAB>Key1<TAB>Key2<TAB>Key3<TAB>Key4<TAB>Key5<TAB>Time1<TAB>Time2<TAB>text
//
// Times are local "yyyy-mm-dd hh:nn:ss.zzz"; the text is the rest of the line (it holds a tab
// itself). Empty lines and lines starting with '#' are skipped. The file comes from outside:
// every field is checked.
#include <optional>
#include <string>
#include <string_view>

#include "clockevents/clock_event.h"
#include "platform/datetime.h"

namespace clocks {

struct TRecordedEvent {
  platform::DateTime Arrival = 0;
  clockevents::TEventFields Fields;
};

// One line; nullopt for a comment, an empty line or a line that does not parse.
std::optional<TRecordedEvent> ParseRecordedLine(std::string_view line);
std::string FormatRecordedLine(const TRecordedEvent& event);

// "yyyy-mm-dd hh:nn:ss.zzz" both ways; the reader wants every field and an existing moment.
std::string FormatMoment(platform::DateTime moment);
std::optional<platform::DateTime> ParseMoment(std::string_view text);

}  // namespace clocks
