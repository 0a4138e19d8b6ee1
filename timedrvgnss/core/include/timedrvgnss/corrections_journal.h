#pragma once
// The corrections journal: one line per clock setting and per refusal, appended to a daily file
// TimeDrvGnss<yyyymmdd>.log. The file is opened and closed for every line, so a write error
// loses that line only; files older than kKeepDays are removed.
#include <filesystem>
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

inline constexpr int kJournalKeepDays = 30;

struct TJournalEntry {
  std::string Event;   // "установлено", "отказ", "приемник", ...
  std::string Target;  // the target time, or ""
  std::string CorrectionMs;
  std::string Mode;
  std::string Talker;
  std::string Cause;
};

class TCorrectionsJournal {
 public:
  // An empty folder disables the journal.
  explicit TCorrectionsJournal(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

  // Appends one line stamped `now` (local time) to that day's file; false when it was lost.
  bool Append(platform::DateTime now, const TJournalEntry& entry);
  // The whole line as written, without the line end.
  static std::string Line(platform::DateTime now, const TJournalEntry& entry);
  static std::string FileName(platform::DateTime day);
  // Removes the journal files of days before `now` minus kJournalKeepDays.
  void RemoveOldFiles(platform::DateTime now) const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  int64_t lastPruneDay_ = -1;
};

}  // namespace timedrvgnss
