#include "eventlink/client/daylight_span.h"

#include <algorithm>
#include <cmath>

namespace eventlink {

namespace {

constexpr int64_t kMsPerHour = 3600000;
constexpr int kLastYear = 9999;

// As DaylightPeriodOf compares: whole milliseconds, rounded half away from zero.
int64_t WholeMs(platform::DateTime value) { return platform::WholeMsOf(value); }

}  // namespace

int32_t TDaylightSpan::PeriodOutsideSpan(const otherutils::TDaylightRules& rules, platform::DateTime time) {
  // Far outside the calendar's years the rounding above would not be exact: no span is kept.
  if (!std::isfinite(time) || std::fabs(time) > 1e7) return otherutils::DaylightPeriodOf(rules, time);
  const int64_t ms = WholeMs(time);
  if (&rules == rules_ && ms >= from_ && ms <= to_) return period_;

  const int32_t period = otherutils::DaylightPeriodOf(rules, time);
  rules_ = &rules;
  period_ = period;
  from_ = 1;
  to_ = 0;
  fromTime_ = 1;
  toTime_ = 0;
  // Before the epoch a day's milliseconds count the other way; such times are not kept.
  if (ms < 0) return period;
  int year, month, day;
  platform::DecodeDate(time, year, month, day);
  if (year >= kLastYear) return period;
  // The year of `time` in milliseconds: DaylightPeriodOf takes the year from the same count.
  int64_t low = WholeMs(platform::EncodeDate(year, 1, 1)) - 1;
  int64_t high = WholeMs(platform::EncodeDate(year + 1, 1, 1)) - 1;
  platform::DateTime standard, daylight;
  if (otherutils::TransitionMoment(rules.StandardDate, rules.DaylightBias, year, standard) &&
      otherutils::TransitionMoment(rules.DaylightDate, rules.DaylightBias, year, daylight)) {
    // Each answer of DaylightPeriodOf turns on whether the time lies after one of these.
    const int64_t sm = WholeMs(standard), dm = WholeMs(daylight);
    for (int64_t breakpoint : {sm - kMsPerHour, sm, dm, dm + kMsPerHour}) {
      if (breakpoint < ms) low = std::max(low, breakpoint);
      if (breakpoint >= ms) high = std::min(high, breakpoint);
    }
  }
  from_ = low + 1;
  to_ = high;
  // Rounding is monotonic, and these two round to from_ + 1 and to_ - 1 (far below 2^53 ms).
  fromTime_ = static_cast<double>(from_ + 1) / platform::kMsPerDay;
  toTime_ = static_cast<double>(to_ - 1) / platform::kMsPerDay;
  return period;
}

}  // namespace eventlink
