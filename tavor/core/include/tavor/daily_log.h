#pragma once
// The daily log files Tavor<yyyymmdd>.log in the configured folder: one UTF-8 line per log line
// (LF line ends), the file opened, written, flushed and closed for every line, and files older
// than the retention purged at each change of day.
#include <cstdint>
#include <string>

#include "platform/datetime.h"
#include "tavor/settings.h"

namespace tavor {

// "text<TAB>hh:nn:ss" for a window message (kind 1), "<TAB><TAB>text" for a trace line.
std::string FormatLogLine(const std::string& text, int kind, platform::DateTime now);
// "Tavor20240305.log"
std::string DailyLogName(int64_t day);

class TDailyLog {
 public:
  struct Outcome {
    std::string line;     // the formatted line, for the pane
    std::string failure;  // set once when the file could not be written (until a write works)
  };

  // `tickTime` decides the day of the line (the last timer tick); `now` its time stamp.
  Outcome Add(const std::string& text, int kind, platform::DateTime tickTime, platform::DateTime now,
              const TSettings& settings);

  int64_t CurrentDay() const { return day_; }
  const std::string& CurrentPath() const { return path_; }

  // Deletes every regular file *.log with "Tavor" in its name in `folder` whose last-write day
  // lies more than `keepDays` days before `today`. An empty folder purges nothing.
  static void Purge(const std::string& folder, int64_t today, int32_t keepDays);

 private:
  int64_t day_ = 0;
  std::string path_;
  bool failing_ = false;
};

}  // namespace tavor
