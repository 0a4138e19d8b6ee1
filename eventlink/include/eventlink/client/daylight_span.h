#pragma once
// The daylight period of the times a connection sends, without the calendar work of
// otherutils::DaylightPeriodOf for each: the answer holds between two of the year's
// breakpoints (the hour before the return to standard time, the hour after the change to
// daylight time, and the year's ends), and the span around the last time asked is kept.
// Not thread-safe: a connection keeps one under its lock.
#include <cstdint>

#include "otherutils/daylight_period.h"
#include "platform/datetime.h"

namespace eventlink {

class TDaylightSpan {
 public:
  // What otherutils::DaylightPeriodOf(rules, time) answers. Inline for a time inside the kept
  // span (false for NaN), the case of nearly every event.
  int32_t Period(const otherutils::TDaylightRules& rules, platform::DateTime time) {
    if (&rules == rules_ && time >= fromTime_ && time <= toTime_) return period_;
    return PeriodOutsideSpan(rules, time);
  }

 private:
  int32_t PeriodOutsideSpan(const otherutils::TDaylightRules& rules, platform::DateTime time);

  // Milliseconds since the epoch, inclusive; empty while from_ > to_.
  int64_t from_ = 1;
  int64_t to_ = 0;
  // The same span as times, a millisecond narrower at each end: a time inside needs no
  // rounding to whole milliseconds to be known inside (those near the ends take the long way).
  platform::DateTime fromTime_ = 1;
  platform::DateTime toTime_ = 0;
  int32_t period_ = otherutils::kStandardTime;
  const otherutils::TDaylightRules* rules_ = nullptr;
};

}  // namespace eventlink
