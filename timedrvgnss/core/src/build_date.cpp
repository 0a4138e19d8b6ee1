#include "timedrvgnss/build_date.h"

namespace timedrvgnss {

// TIMEDRVGNSS_BUILD_DATE is yyyymmdd, fixed when the build is configured.
platform::DateTime BuildDate() {
  constexpr long kDate = TIMEDRVGNSS_BUILD_DATE;
  return platform::EncodeDate(static_cast<int>(kDate / 10000), static_cast<int>(kDate / 100 % 100),
                              static_cast<int>(kDate % 100));
}

}  // namespace timedrvgnss
