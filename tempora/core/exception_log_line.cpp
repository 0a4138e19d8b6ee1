/*
 * Builds one log line by putting a day-first date and a time stamp in front of the message.
 */
#include "tempora/exception_log_line.h"

#include <cstdio>

namespace tempora {

std::string FormatExceptionLogLine(platform::DateTime now, const std::string& message) {
  const platform::SystemTime t = platform::DateTimeToSystemTime(now);
  char stamp[40];
  // The hour has no leading zero: 9 h 5 min 7 s prints as 9:05:07.
  std::snprintf(stamp, sizeof stamp, "%02u.%02u.%04u %u:%02u:%02u", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute,
                t.wSecond);
  return std::string(stamp) + " : " + message;
}

}  // namespace tempora
