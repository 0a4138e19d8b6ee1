// Aligning a date-time to the boundaries of a discret.
#include <cmath>

#include "testools/discrets.h"

namespace testools {

namespace {

struct Parts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
};

Parts Decode(DateTime value) {
  Parts p;
  platform::DecodeDate(value, p.year, p.month, p.day);
  platform::DecodeTime(value, p.hour, p.minute, p.second, p.ms);
  return p;
}

void RequireUnits(int32_t n) {
  // Refuses a zero count before any division; negative counts pass through.
  if (n == 0) throw EDivByZero("Division by zero");
}

// Midnight of the decoded date.
DateTime DayOf(const Parts& p) { return EncodeDateChecked(p.year, p.month, p.day); }

// The date-time a unit alignment cut down to, moved on by one more step when the caller asked
// to round up and the value was not already on the boundary.
template <typename Step>
DateTime Finish(DateTime cut, bool offBoundary, bool roundUp, Step step) {
  return roundUp && offBoundary ? step(cut) : cut;
}

}  // namespace

DateTime CorrectDateForSeconds(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const Parts p = Decode(value);
  // Seconds are cut to a multiple of n within the minute: 10:07:47.300 with n = 15 gives 10:07:45,
  // and rounding up then adds 15 s to reach 10:08:00.
  const DateTime cut = DayOf(p) + EncodeTimeChecked(p.hour, p.minute, 0, 0) + (p.second / n * n) / kSecondsPerDay;
  return Finish(cut, p.second % n > 0 || p.ms > 0, roundUp, [n](DateTime d) { return d + n / kSecondsPerDay; });
}

DateTime CorrectDateForMinutes(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const Parts p = Decode(value);
  // Also serves hour discrets with n = count × 60; since minute / n is then 0, the cut lands on
  // the start of the hour: 13:20 with two hours gives 13:00, or 15:00 when rounding up.
  const DateTime cut = DayOf(p) + EncodeTimeChecked(p.hour, 0, 0, 0) + (p.minute / n * n) / kMinutesPerDay;
  return Finish(cut, p.minute % n > 0 || p.second > 0 || p.ms > 0, roundUp,
                [n](DateTime d) { return d + n / kMinutesPerDay; });
}

DateTime CorrectDateForMilliseconds(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const Parts p = Decode(value);
  // Milliseconds are cut within the second; the value counts as off the boundary only when ms is
  // not a multiple of n.
  const DateTime cut =
      DayOf(p) + EncodeTimeChecked(p.hour, p.minute, p.second, 0) + (p.ms / n * n) / kMillisecondsPerDay;
  return Finish(cut, p.ms % n > 0, roundUp, [n](DateTime d) { return d + n / kMillisecondsPerDay; });
}

DateTime CorrectDateForDays(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const Parts p = Decode(value);
  const DateTime wholeDays = std::trunc(value);
  const int remainder = p.day % n;
  // The day of the month modulo n is taken off the whole-day value: the 17th with n = 5 steps back
  // 2 days to the 15th, and the 10th stays.
  const DateTime cut = wholeDays - remainder;
  // Any time of day also counts as off the boundary, so rounding up moves even an aligned day to
  // the next block.
  return Finish(cut, remainder > 0 || MillisecondsBetween(wholeDays, value) > 0, roundUp,
                [n](DateTime d) { return d + n; });
}

DateTime CorrectDateForMonths(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const Parts p = Decode(value);
  const DateTime first = EncodeDateChecked(p.year, p.month, 1);
  const int remainder = p.month % n;
  // The first of the month steps back by month modulo n: August with n = 3 gives June 1, or
  // September 1 when rounding up.
  const DateTime cut = CalendarStep(first, 0, -remainder);
  return Finish(cut, remainder > 0 || MillisecondsBetween(first, value) > 0, roundUp,
                [n](DateTime d) { return CalendarStep(d, 0, n); });
}

DateTime CorrectDateForQuarters(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const DateTime first = FirstDayOfQuarter(value);
  const int remainder = GetQuarter(value) % n;
  // The quarter number modulo n selects how many quarters to go back: Q3 with n = 2 steps back one
  // quarter, to the start of Q2.
  const DateTime cut = CalendarStep(first, 0, -remainder * kMonthsPerQuarter);
  return Finish(cut, remainder > 0 || MillisecondsBetween(first, value) > 0, roundUp, [n](DateTime d) {
    // The product is formed in 64 bits before narrowing to the step's month count.
    return CalendarStep(d, 0, static_cast<int32_t>(int64_t{n} * kMonthsPerQuarter));
  });
}

DateTime CorrectDateForYears(DateTime value, int32_t n, bool roundUp) {
  RequireUnits(n);
  const DateTime first = FirstDayOfYear(value);
  const int remainder = GetYear(value) % n;
  // 2023 with n = 10 steps back 3 years to 2020-01-01.
  const DateTime cut = CalendarStep(first, -remainder, 0);
  return Finish(cut, remainder > 0 || MillisecondsBetween(first, value) > 0, roundUp,
                [n](DateTime d) { return CalendarStep(d, n, 0); });
}

DateTime CorrectDateForDiscret(DateTime value, const TDiscret& discret, bool roundUp) {
  // 1900-01-01 00:00, where the whole-period discret puts every date.
  constexpr DateTime kWholePeriodStart = 2.0;
  // NoAlign returns the value unchanged.
  if (discret.NoAlign != 0) return value;
  if (discret.Kind == dkWhole) return kWholePeriodStart;
  const int32_t count = discret.Count;
  // A zero count returns the value unchanged instead of letting the unit functions throw.
  if (count == 0) return value;
  switch (discret.Kind) {
    case dkYear: return CorrectDateForYears(value, count, roundUp);
    case dkQuarter: return CorrectDateForQuarters(value, count, roundUp);
    case dkMonth: return CorrectDateForMonths(value, count, roundUp);
    case dkDay: return CorrectDateForDays(value, count, roundUp);
    case dkHour: return CorrectDateForMinutes(value, static_cast<int32_t>(int64_t{count} * 60), roundUp);
    case dkMinute: return CorrectDateForMinutes(value, count, roundUp);
    case dkSecond: return CorrectDateForSeconds(value, count, roundUp);
    case dkMillisecond: return CorrectDateForMilliseconds(value, count, roundUp);
    // An unknown kind leaves the value unchanged.
    default: return value;
  }
}

}  // namespace testools
