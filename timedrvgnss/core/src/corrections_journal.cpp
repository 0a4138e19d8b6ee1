/*
 * Appends one text line per event to a daily file in folder_, named with the prefix, the date as
 * yyyymmdd and ".log". Each line holds the moment followed by six entry fields joined with "; ".
 * The journal remembers the wall-clock time and the monotonic tick of its last line so that it can
 * spot a forward clock leap, which postpones the pruning of old files. An empty folder_ turns the
 * journal off: Append then returns false.
 */
#include "timedrvgnss/corrections_journal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "otherutils/monotonic_ticks.h"
#include "timedrvgnss/date_text.h"

namespace timedrvgnss {

namespace {
constexpr const char* kFilePrefix = "TimeDrvGnss";
constexpr const char* kFileSuffix = ".log";
constexpr const char* kSeparator = "; ";
}  // namespace

std::string TCorrectionsJournal::FileName(platform::DateTime day) {
  return kFilePrefix + FormatMoment("yyyymmdd", day) + kFileSuffix;
}

std::string TCorrectionsJournal::Line(platform::DateTime now, const TJournalEntry& e) {
  std::string line = FormatMoment(kMomentFormat, now);
  for (const std::string* part : {&e.Event, &e.Target, &e.CorrectionMs, &e.Mode, &e.Talker, &e.Cause}) {
    line += kSeparator;
    line += *part;
  }
  return line;
}

bool TCorrectionsJournal::Append(platform::DateTime now, const TJournalEntry& entry) {
  return Append(now, entry, otherutils::MonotonicTicks());
}

bool TCorrectionsJournal::Append(platform::DateTime now, const TJournalEntry& entry, double tick) {
  if (folder_.empty()) return false;
  // A leap means the wall clock advanced, in milliseconds, by more than the monotonic tick plus
  // kJournalJumpToleranceMs: a jump of a whole day over 1000 ms of ticks counts. A backward step
  // never counts.
  const bool jumped =
      hasLastLine_ && (now - lastLineNow_) * platform::kMsPerDay - (tick - lastLineTick_) > kJournalJumpToleranceMs;
  hasLastLine_ = true;
  lastLineNow_ = now;
  lastLineTick_ = tick;
  // The whole part of a DateTime is its day number, so a change in it marks the first line of a
  // new day.
  const auto today = static_cast<int64_t>(std::floor(now));
  if (today != lastPruneDay_) {
    lastPruneDay_ = today;
    // After a leap forward the day's pruning waits for the next day: the files stay evidence.
    if (!jumped) RemoveOldFiles(now);
  }
  const std::string line = Line(now, entry) + "\n";
  // The file is opened in append mode for each line and closed again. If opening fails, the line
  // is lost and Append returns false.
  FILE* file = std::fopen((folder_ / FileName(now)).c_str(), "a");
  if (!file) return false;
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // True only when the whole line was written and the close succeeded.
  return std::fclose(file) == 0 && written;
}

void TCorrectionsJournal::RemoveOldFiles(platform::DateTime now) const {
  // Names sort as dates, so the oldest name to keep is the threshold.
  const std::string oldestKept = FileName(std::floor(now) - kJournalKeepDays);
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = item.path().filename().string();
    // Only names of exactly the dated length, with this prefix and suffix, are considered, so
    // other files in the folder are never touched.
    if (name.size() != oldestKept.size() || !name.starts_with(kFilePrefix) || !name.ends_with(kFileSuffix)) continue;
    if (item.is_regular_file(error)) files.push_back(item.path());
  }
  // Newest first; the first kJournalKeepDays names are kept whatever the clock says.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
  // A file goes only if it lies beyond the newest kJournalKeepDays and sorts before the threshold.
  // Removal errors land in error and are ignored.
  for (size_t i = kJournalKeepDays; i < files.size(); ++i)
    if (files[i].filename().string().compare(oldestKept) < 0) std::filesystem::remove(files[i], error);
}

}  // namespace timedrvgnss
