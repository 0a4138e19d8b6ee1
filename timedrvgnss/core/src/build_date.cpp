#include "timedrvgnss/build_date.h"

namespace timedrvgnss {

// TIMEDRVGNSS_BUILD_DATE is yyyymmdd, fixed when the build is configured.
platform::DateTime BuildDate() {
  constexpr long kDate = TIMEDRVGNSS_BUILD_DATE;
  return platform::EncodeDate(static_cast<int>(kDate / 10000), static_cast<int>(kDate / 100 % 100),
                              static_cast<int>(kDate % 100));
}

platform::DateTime LatestReceiverDate() { return LatestReceiverDateAfter(BuildDate()); }

platform::DateTime LatestReceiverDateAfter(platform::DateTime buildDay) {
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(buildDay, year, month, day);
  platform::DateTime limit = 0;
  // A build on 29 February ends its bound on the 28th when the later year has no 29th.
  if (!platform::TryEncodeDate(year + kLatestYearsAfterBuild, month, day, limit))
    limit = platform::EncodeDate(year + kLatestYearsAfterBuild, month, day - 1);
  return limit;
}

}  // namespace timedrvgnss
