#pragma once
// The corrections journal: one line per clock setting and per refusal, appended to a daily file
// TimeDrvGnss<yyyymmdd>.log. The file is opened and closed for every line, so a write error
// loses that line only. Old files are removed once a day, but never because the clock jumped:
// the newest kJournalKeepDays files stay whatever their dates, and files older than that many
// days by the clock go only when the clock has not leapt forward since the previous line (a
// receiver date decades ahead would otherwise make every earlier file "old").
#include <filesystem>
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

inline constexpr int kJournalKeepDays = 30;
// A clock that moved this much further than the tick counter between two lines has jumped.
inline constexpr double kJournalJumpToleranceMs = 3600.0 * 1000;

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
  // `tick` (ms, tick counter) tells a jump of the clock from time gone by; by default the
  // module's tick counter.
  bool Append(platform::DateTime now, const TJournalEntry& entry);
  bool Append(platform::DateTime now, const TJournalEntry& entry, double tick);
  // The whole line as written, without the line end.
  static std::string Line(platform::DateTime now, const TJournalEntry& entry);
  static std::string FileName(platform::DateTime day);
  // Removes the journal files of days before `now` minus kJournalKeepDays, except the newest
  // kJournalKeepDays files by name.
  void RemoveOldFiles(platform::DateTime now) const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  int64_t lastPruneDay_ = -1;
  bool hasLastLine_ = false;
  platform::DateTime lastLineNow_ = 0;
  double lastLineTick_ = 0;
};

}  // namespace timedrvgnss
