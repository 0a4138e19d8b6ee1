/*
 * Writes log lines to one file per day, named from the day of the last timer tick. On the first
 * line and at each change of that day it switches the path and purges old files. Each line is
 * appended and the file closed again, and a failed write is reported once until a write succeeds.
 */
#include "tavor/daily_log.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace tavor {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLogNameMark = "Tavor";

// The local calendar day of a file's last write, as a whole day number.
bool LastWriteDay(const fs::path& file, int64_t& day) {
  // Any stat, local-time or date failure returns false, so Purge leaves that file in place.
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return false;
  std::tm local{};
  const time_t t = st.st_mtime;
  if (!localtime_r(&t, &local)) return false;
  platform::DateTime date = 0;
  if (!platform::TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date)) return false;
  day = static_cast<int64_t>(date);
  return true;
}

}  // namespace

std::string FormatLogLine(const std::string& text, int kind, platform::DateTime now) {
  if (kind == 0) return "\t\t" + text;
  int h, m, s, ms;
  platform::DecodeTime(now, h, m, s, ms);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", h, m, s);
  return text + "\t" + stamp;
}

std::string DailyLogName(int64_t day) {
  int y, mo, d;
  platform::DecodeDate(static_cast<double>(day), y, mo, d);
  char name[32];
  std::snprintf(name, sizeof name, "Tavor%04d%02d%02d.log", y, mo, d);
  return name;
}

void TDailyLog::Purge(const std::string& folder, int64_t today, int32_t keepDays) {
  // Without a folder there is nothing of ours to purge (not the working directory).
  if (folder.empty()) return;
  std::error_code ec;
  // The error_code forms never throw: a folder that cannot be opened, or an iteration error, ends
  // the loop.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& file = it->path();
    const std::string name = file.filename().string();
    if (file.extension() != ".log" || name.find(kLogNameMark) == std::string::npos) continue;
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    int64_t day = 0;
    // With keepDays 7 and today 100, a file last written on day 92 is removed and one from day 93
    // is kept. A failed removal goes to typeError and is ignored.
    if (LastWriteDay(file, day) && today - day > keepDays) fs::remove(file, typeError);
  }
}

TDailyLog::Outcome TDailyLog::Add(const std::string& text, int kind, platform::DateTime tickTime,
                                  platform::DateTime now, const TSettings& settings) {
  const int64_t tickDay = platform::SplitDateTime(tickTime).days;
  // day_ 0 marks the first call, so the first line always sets the path and purges.
  if (day_ == 0 || day_ != tickDay) {
    day_ = tickDay;
    path_ = settings.LogFolder + DailyLogName(day_);
    Purge(settings.LogFolder, day_, settings.LogDeep);
  }
  Outcome out;
  out.line = FormatLogLine(text, kind, now);
  std::error_code ec;
  // With no folder, or one that is not a directory, the line still goes to the pane, and failing_
  // stays unchanged.
  if (settings.LogFolder.empty() || !fs::is_directory(settings.LogFolder, ec)) return out;
  FILE* file = std::fopen(path_.c_str(), "a");
  bool written = false;
  int error = errno;
  if (file) {
    const std::string withEnd = out.line + "\n";
    written = std::fwrite(withEnd.data(), 1, withEnd.size(), file) == withEnd.size() && std::fflush(file) == 0;
    error = errno;
    // The file is closed even after a failed write, and a failing close also counts as a failed
    // write.
    written = (std::fclose(file) == 0) && written;
  }
  if (written) {
    failing_ = false;
  } else if (!failing_) {
    // Said once per failing spell, not once per line: the pane would drown in it.
    failing_ = true;
    out.failure = "Не удалось записать журнал в файл '" + path_ + "': " + std::strerror(error);
  }
  return out;
}

}  // namespace tavor
