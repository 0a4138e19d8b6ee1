#pragma once
// The day this module was built: no receiver date before it can be right.
#include "platform/datetime.h"

namespace timedrvgnss {

platform::DateTime BuildDate();

// Receivers read two-digit years as 20yy; one that sends a date decades ahead (a week-number
// rollover) must not set the clock there. No receiver date later than this many years after
// the build is taken in hour-offset mode.
inline constexpr int kLatestYearsAfterBuild = 20;
platform::DateTime LatestReceiverDate();
// The same bound for any build day (the day itself plus kLatestYearsAfterBuild years).
platform::DateTime LatestReceiverDateAfter(platform::DateTime buildDay);

}  // namespace timedrvgnss
