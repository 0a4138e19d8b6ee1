#pragma once
// Sets TZ (a zone name or a POSIX rule string) for the object's lifetime and restores the
// previous setting afterwards, so that a test can look at the time-zone rules of any zone.
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <optional>
#include <string>

namespace test_support {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Seconds since 1970 of a UTC date and hour.
inline int64_t UnixTimeOf(int year, int month, int day, int hour) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return ::timegm(&t);
}

}  // namespace test_support
