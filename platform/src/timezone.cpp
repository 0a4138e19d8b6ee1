#include "platform/timezone.h"

#include <ctime>

#include "platform/clock.h"

namespace platform {
namespace {

struct LocalState {
  long gmtoff = 0;
  bool dst = false;
  std::string zone;
};

LocalState StateAt(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  localtime_r(&t, &local);
  LocalState s;
  s.gmtoff = local.tm_gmtoff;
  s.dst = local.tm_isdst > 0;
  s.zone = local.tm_zone ? local.tm_zone : "";
  return s;
}

// The switch moment in the day-in-month form, as the local clock read just before it.
SystemTime RuleFromLocalSeconds(int64_t localSeconds) {
  const int64_t days = localSeconds >= 0 ? localSeconds / 86400 : (localSeconds - 86399) / 86400;
  const int64_t secOfDay = localSeconds - days * 86400;
  const DateTime date = static_cast<double>(days + 25569);
  int y, m, d;
  DecodeDate(date, y, m, d);
  SystemTime rule;
  rule.wYear = 0;
  rule.wMonth = static_cast<uint16_t>(m);
  rule.wDayOfWeek = static_cast<uint16_t>(DayOfWeek(date) - 1);
  rule.wDay = static_cast<uint16_t>(d + 7 > DaysInMonth(y, m) ? 5 : (d - 1) / 7 + 1);
  rule.wHour = static_cast<uint16_t>(secOfDay / 3600);
  rule.wMinute = static_cast<uint16_t>(secOfDay / 60 % 60);
  rule.wSecond = static_cast<uint16_t>(secOfDay % 60);
  return rule;
}

int64_t YearStartUtc(int year) {
  tm start{};
  start.tm_year = year - 1900;
  start.tm_mon = 0;
  start.tm_mday = 1;
  return static_cast<int64_t>(timegm(&start));
}

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a day number
// Years after the one looked at in which a rule's weekday form is checked: within seven of
// them every month starts once on each weekday.
constexpr int kYearsToCheck = 7;

// The local moment (seconds since 1970, local clock) of a day-in-month rule in `year`.
int64_t LocalSecondsOf(const SystemTime& rule, int year) {
  const DateTime first = EncodeDate(year, rule.wMonth, 1);
  const int firstWeekday = DayOfWeek(first) - 1;  // 0 = Sunday
  int day = 1 + (rule.wDayOfWeek - firstWeekday + 7) % 7 + (rule.wDay - 1) * 7;
  while (day > DaysInMonth(year, rule.wMonth)) day -= 7;
  return (static_cast<int64_t>(first) - kUnixEpochDay + day - 1) * kSecondsPerDay + rule.wHour * 3600 +
         rule.wMinute * 60 + rule.wSecond;
}

// Whether the daylight flag changes exactly at the local moment, read with the offset in force
// before the change.
bool SwitchesAt(int64_t localSeconds, long offsetBefore, bool dstBefore) {
  const int64_t utc = localSeconds - offsetBefore;
  return StateAt(utc - 1).dst == dstBefore && StateAt(utc).dst != dstBefore;
}

// A switch at local midnight is either "day D at 00:00" or "the day before at 24:00" (a rule
// such as M9.1.6/24); the two part in years where the month starts on the weekday of D. The
// following years' switches tell which one the zone follows.
SystemTime RuleForSwitch(int64_t localBefore, long offsetBefore, bool dstBefore, int year) {
  const SystemTime atMidnight = RuleFromLocalSeconds(localBefore);
  if (localBefore % kSecondsPerDay != 0) return atMidnight;
  SystemTime dayBefore = RuleFromLocalSeconds(localBefore - kSecondsPerDay);
  if (dayBefore.wMonth != atMidnight.wMonth) return atMidnight;
  dayBefore.wHour = 24;
  for (int y = year + 1; y <= year + kYearsToCheck; ++y) {
    const int64_t a = LocalSecondsOf(atMidnight, y), b = LocalSecondsOf(dayBefore, y);
    if (a == b) continue;
    if (SwitchesAt(b, offsetBefore, dstBefore) && !SwitchesAt(a, offsetBefore, dstBefore)) return dayBefore;
    return atMidnight;
  }
  return atMidnight;
}

}  // namespace

uint32_t GetTimeZoneInformationAt(TimeZoneInformation& info, int64_t unixSeconds) {
  tzset();
  info = TimeZoneInformation{};
  const time_t now = static_cast<time_t>(unixSeconds);
  tm local{};
  localtime_r(&now, &local);
  const int year = local.tm_year + 1900;

  // Walk the year hour by hour (a day before and after, for zones far from UTC), and find each
  // change of the daylight flag to the second. The tz flag names the states here; which of them
  // counts as daylight time is settled below.
  const int64_t from = YearStartUtc(year) - 86400;
  const int64_t to = YearStartUtc(year + 1) + 86400;
  LocalState flagOff = StateAt(from), flagOn;
  bool haveOff = !flagOff.dst, haveOn = flagOff.dst;
  if (haveOn) flagOn = flagOff;
  SystemTime intoFlagOn, intoFlagOff;
  LocalState prev = StateAt(from);
  for (int64_t t = from + 3600; t <= to; t += 3600) {
    const LocalState cur = StateAt(t);
    if (cur.dst != prev.dst) {
      int64_t lo = t - 3600, hi = t;  // the flag changes in (lo, hi]
      while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (StateAt(mid).dst == prev.dst) lo = mid; else hi = mid;
      }
      const LocalState before = StateAt(lo);
      const int64_t localBefore = hi + before.gmtoff;
      int sy, sm, sd;
      DecodeDate(static_cast<double>((localBefore >= 0 ? localBefore / 86400 : 0) + 25569), sy, sm, sd);
      if (sy == year) {
        const SystemTime rule = RuleForSwitch(localBefore, before.gmtoff, before.dst, year);
        if (cur.dst) intoFlagOn = rule;
        else intoFlagOff = rule;
      }
    }
    if (cur.dst && !haveOn) {
      flagOn = cur;
      haveOn = true;
    }
    if (!cur.dst && !haveOff) {
      flagOff = cur;
      haveOff = true;
    }
    prev = cur;
  }
  if (!haveOff) flagOff = flagOn;

  // Some zones flag their winter as the daylight state (a negative saving, as in Dublin): the
  // state with the larger offset from UTC is daylight time, whatever the flag says.
  const bool inverted = haveOn && haveOff && flagOn.gmtoff < flagOff.gmtoff;
  const LocalState& standard = inverted ? flagOn : flagOff;
  const LocalState& daylight = inverted ? flagOff : flagOn;
  info.DaylightDate = inverted ? intoFlagOff : intoFlagOn;
  info.StandardDate = inverted ? intoFlagOn : intoFlagOff;
  const bool daylightNow = (local.tm_isdst > 0) != inverted;

  info.Bias = static_cast<int32_t>(-standard.gmtoff / 60);
  info.StandardName = standard.zone;
  info.StandardBias = 0;
  if (haveOn && info.DaylightDate.wMonth != 0 && info.StandardDate.wMonth != 0) {
    info.DaylightName = daylight.zone;
    info.DaylightBias = static_cast<int32_t>(-(daylight.gmtoff - standard.gmtoff) / 60);
    return daylightNow ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
  }
  // No daylight saving this year.
  info.DaylightName = standard.zone;
  info.StandardDate = SystemTime{};
  info.DaylightDate = SystemTime{};
  info.DaylightBias = 0;
  return TIME_ZONE_ID_UNKNOWN;
}

uint32_t GetTimeZoneInformation(TimeZoneInformation& info) {
  // The clock's own UTC moment: its local time would be ambiguous in the hour the clocks go back.
  const int64_t unixMs = CurrentClock().NowUnixMs();
  return GetTimeZoneInformationAt(info, unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000);
}

}  // namespace platform
