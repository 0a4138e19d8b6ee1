#include "testools/daylight.h"

namespace testools {

DateTime TransitionInstant(const platform::SystemTime& rule, int year) {
  // The weekday is that of the month's first day itself, and the time of day comes last: a
  // switch at the end of a day is written as hour 24 of that day (Saturday 24:00, which is not
  // always the first Sunday 00:00), and no clock time has an hour 24.
  const DateTime first = EncodeDateChecked(year, rule.wMonth, 1);
  const int firstWeekday = platform::DayOfWeek(first) - 1;  // 0 = Sunday
  int offset = ((rule.wDayOfWeek - firstWeekday) % 7 + 7) % 7;
  const int length = platform::DaysInMonth(year, rule.wMonth);
  for (int week = 1; week < rule.wDay; ++week) {
    if (offset + 7 < length) offset += 7;
  }
  constexpr int kHours = static_cast<int>(kHoursPerDay);
  const int wholeDays = rule.wHour / kHours;
  return first + offset + wholeDays +
         EncodeTimeChecked(rule.wHour % kHours, rule.wMinute, rule.wSecond, rule.wMilliseconds);
}

int32_t DaylightZoneOf(DateTime value, const platform::TimeZoneInformation& zone) {
  if (zone.StandardDate.wMonth == 0 || zone.DaylightDate.wMonth == 0) return 0;
  const int year = GetYear(value);
  const DateTime daylightStart = TransitionInstant(zone.DaylightDate, year);
  const DateTime standardStart = TransitionInstant(zone.StandardDate, year);
  // Northern zones have summer inside the year; southern zones have it across the new year.
  const bool inDaylight = daylightStart < standardStart ? (value >= daylightStart && value < standardStart)
                                                        : (value >= daylightStart || value < standardStart);
  return inDaylight ? 1 : 0;
}

DateTime MoveBetweenZones(int32_t zone, int32_t valueZone, DateTime value, const platform::TimeZoneInformation& info) {
  if (info.DaylightDate.wMonth == 0) return value;
  return IncMinute(value, static_cast<int32_t>((int64_t{valueZone} - zone) * info.DaylightBias));
}

int32_t GetSystemZone(DateTime value) {
  platform::TimeZoneInformation info;
  platform::GetTimeZoneInformation(info);
  return DaylightZoneOf(value, info);
}

DateTime GetDatetimeByZone(int32_t zone, int32_t valueZone, DateTime value) {
  platform::TimeZoneInformation info;
  platform::GetTimeZoneInformation(info);
  return MoveBetweenZones(zone, valueZone, value, info);
}

}  // namespace testools
