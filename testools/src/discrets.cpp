/*
 * Steps dates by a TDiscret, which is a count of one calendar or clock unit. It also turns a
 * discret into a DateTime length and counts how many discrets fit between two dates. Year, quarter
 * and month kinds work on calendar fields, while day and finer kinds work on elapsed time. A
 * length for a calendar kind is the date reached from day zero, so it carries the calendar's
 * uneven month lengths.
 */
#include "testools/discrets.h"

#include <cmath>
#include <limits>

namespace testools {

namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

// 1899-12-30, day zero, where the length of a calendar discret is measured from.
constexpr int kDayZeroYear = 1899, kDayZeroMonth = 12, kDayZeroDay = 30;

// Normalises a month of 1 or above into 1..12 and carries whole years: year 1899 with month 26
// becomes 1901 with month 2.
void CarryMonth(int64_t& year, int64_t& month) {
  year += (month - 1) / 12;
  month = (month - 1) % 12 + 1;
}

// Clamps to the int32 range, so a huge count comes back as the limit instead of wrapping.
int32_t Saturated(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

DateTime IncDiscret(DateTime value, const TDiscret& discret) {
  const int32_t count = discret.Count;
  // Calendar kinds go through CalendarStep with years and months kept apart, hours go through
  // IncMinute as sixty minutes each, and days add whole DateTime units.
  switch (discret.Kind) {
    case dkYear: return CalendarStep(value, count, 0);
    case dkQuarter: return CalendarStep(value, 0, static_cast<int32_t>(int64_t{count} * kMonthsPerQuarter));
    case dkMonth: return CalendarStep(value, 0, count);
    case dkDay: return value + count;
    case dkHour: return IncMinute(value, static_cast<int32_t>(int64_t{count} * 60));
    case dkMinute: return IncMinute(value, count);
    case dkSecond: return value + count / kSecondsPerDay;
    case dkMillisecond: return value + count / kMillisecondsPerDay;
    default: return value;  // dkWhole and unknown kinds do not step
  }
}

// Negates the count and steps forward, so every kind goes back by the same rules it uses going
// forward.
DateTime DecDiscret(DateTime value, const TDiscret& discret) {
  TDiscret back = discret;
  back.Count = -discret.Count;
  return testools::IncDiscret(value, back);
}

DateTime DiscretToDateTime(const TDiscret& discret) {
  // Only the low 16 bits of the count are used, read as unsigned, so a negative count becomes a
  // large positive one.
  const auto n = static_cast<uint16_t>(discret.Count & 0xFFFF);
  switch (discret.Kind) {
    case dkHour: return n / kHoursPerDay;
    case dkMinute: return n / kMinutesPerDay;
    case dkMillisecond: return n / kMillisecondsPerDay;
    case dkYear:
    case dkQuarter:
    case dkMonth:
    case dkDay: break;
    default: return n / kSecondsPerDay;  // seconds, dkWhole and unknown kinds
  }
  // Calendar kinds add n to one field of day zero: dkMonth with n = 14 gives month 26, which
  // carries to February 1901, and day 30 then runs on to 2 March 1901.
  int64_t year = kDayZeroYear, month = kDayZeroMonth, day = kDayZeroDay;
  if (discret.Kind == dkYear) year += n;
  if (discret.Kind == dkQuarter) month += int64_t{kMonthsPerQuarter} * n;
  if (discret.Kind == dkMonth) month += n;
  if (discret.Kind == dkDay) day += n;
  CarryMonth(year, month);
  if (year > 9999) throw EConvertError("Invalid argument to date encode");
  // 30 February becomes 2 March: the surplus days run on into the following months.
  for (int length = platform::DaysInMonth(static_cast<int>(year), static_cast<int>(month)); day > length;
       length = platform::DaysInMonth(static_cast<int>(year), static_cast<int>(month))) {
    day -= length;
    ++month;
    CarryMonth(year, month);
    if (year > 9999) throw EConvertError("Invalid argument to date encode");
  }
  return EncodeDateChecked(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

int32_t DiscretsInInterval(const TDiscret& discret, DateTime start, DateTime end) {
  const int64_t n = discret.Count;
  // Calendar kinds compare fields, not elapsed time: 31 December 2020 to 1 January 2021 is one
  // year for a count of 1. The quotient truncates toward zero and is negative when end comes
  // before start.
  const auto calendar = [&](int64_t units) {
    if (n == 0) throw EDivByZero("Division by zero");
    return Saturated(units / n);
  };
  switch (discret.Kind) {
    case dkYear: return calendar(int64_t{GetYear(end)} - GetYear(start));
    case dkQuarter:
      return calendar((int64_t{GetYear(end)} - GetYear(start)) * 4 + GetQuarter(end) - GetQuarter(start));
    case dkMonth: return calendar((int64_t{GetYear(end)} - GetYear(start)) * 12 + GetMonth(end) - GetMonth(start));
    default: break;
  }
  int64_t unitMs = kMsPerSecond;  // seconds, dkWhole and unknown kinds
  if (discret.Kind == dkDay) unitMs = kMsPerDay;
  if (discret.Kind == dkHour) unitMs = kMsPerHour;
  if (discret.Kind == dkMinute) unitMs = kMsPerMinute;
  if (discret.Kind == dkMillisecond) unitMs = 1;
  // Counted in whole milliseconds, so 10:00 to 11:00 is one hour and not 0.99999... of one.
  const int64_t spanMs = MillisecondsBetween(start, end);
  // A zero count fails one way when the span is also zero and another way when it is not.
  if (n == 0) {
    if (spanMs == 0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return Saturated(spanMs / unitMs / n);
}

}  // namespace testools
