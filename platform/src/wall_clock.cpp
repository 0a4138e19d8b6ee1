/*
 * Reads the real-time clock as whole seconds plus microseconds, and converts between that pair and
 * fractional seconds.
 */
#include "platform/wall_clock.h"

#include <time.h>

#include <cmath>

namespace platform {

WallClockTime WallClockNow() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return {static_cast<int64_t>(ts.tv_sec), static_cast<int32_t>(ts.tv_nsec / 1000)};
}

double WallClockSeconds(const WallClockTime& time) {
  return static_cast<double>(time.seconds) + time.microseconds / 1e6;
}

WallClockTime WallClockFromSeconds(double seconds) {
  const double whole = std::floor(seconds);
  // Floor keeps the microseconds non-negative: -1.25 gives second -2 and 750000. The value
  // 5.9999999 rounds to 1000000, which is carried below.
  auto micro = static_cast<int64_t>(std::llround((seconds - whole) * 1e6));
  auto sec = static_cast<int64_t>(whole);
  if (micro >= 1000000) {  // rounding carried into the next second
    micro -= 1000000;
    ++sec;
  }
  return {sec, static_cast<int32_t>(micro)};
}

}  // namespace platform
