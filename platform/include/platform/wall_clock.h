#pragma once
// The system's own real-time clock (CLOCK_REALTIME), whatever clock the program's logic runs on
// (platform::CurrentClock may be simulated or fake). A clock daemon that takes our samples
// compares them with this clock, so samples handed to it are stamped by it.
#include <cstdint>

namespace platform {

// Seconds and microseconds since 1970-01-01 00:00 UTC.
struct WallClockTime {
  int64_t seconds = 0;
  int32_t microseconds = 0;  // 0 to 999999
};

WallClockTime WallClockNow();
// The same moment as a count of seconds (about 0.2 us resolution in a double today).
double WallClockSeconds(const WallClockTime& time);
// The inverse, rounded to the microsecond.
WallClockTime WallClockFromSeconds(double seconds);

}  // namespace platform
