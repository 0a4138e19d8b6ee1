/*
 * Formats moments and clock deltas for the window's fields and log lines.
 */
#include "timedrvgnss/window_texts.h"

#include <cmath>

#include "timedrvgnss/date_text.h"

namespace timedrvgnss {

std::string DeltaText(platform::DateTime delta) {
  // A negative delta is shown as "- " followed by its absolute value formatted as a time.
  return (delta < 0 ? "- " : "") + FormatMoment(kTimeMsFormat, std::fabs(delta));
}

std::string MaxDeltaHint(platform::DateTime moment) {
  return "Зафиксировано: " + FormatMoment("dd.mm.yyy hh:nn:ss.zzz", moment);
}

std::string ModemLineText(platform::DateTime now, bool on) {
  return FormatMoment(kTimeMsFormat, now) + "(" + (on ? "1" : "0") + ")";
}

std::string ExchangeLogLine(platform::DateTime now, const std::string& displayText) {
  return FormatMoment(kMomentFormat, now) + " > " + displayText;
}

}  // namespace timedrvgnss
