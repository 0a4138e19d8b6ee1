/*
 * Provides checked date and time encoding, calendar stepping and field access for DateTime values,
 * whose whole part counts days and whose fraction is the time of day, as CutTime and CalendarStep
 * treat them. The encoders throw EConvertError on invalid fields instead of returning a flag.
 * CalendarStep and the first-of-period helpers build on them, and the local Split helper fetches
 * the fields through platform::DecodeDate.
 */
#include "testools/date_fields.h"

#include <cmath>

namespace testools {

DateTime EncodeDateChecked(int year, int month, int day) {
  DateTime date = 0;
  if (!platform::TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

DateTime EncodeTimeChecked(int hour, int minute, int second, int ms) {
  DateTime time = 0;
  if (!platform::TryEncodeTime(hour, minute, second, ms, time)) throw EConvertError("Invalid argument to time encode");
  return time;
}

DateTime CalendarStep(DateTime value, int32_t years, int32_t months) {
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(value, year, month, day);
  // 64-bit so that a huge step is refused as a date out of range instead of overflowing.
  int64_t newYear = int64_t{year} + years + months / 12;
  int64_t newMonth = int64_t{month} + months % 12;
  // The month remainder may leave 1..12 on either side: March 2023 minus 5 months gives month -2,
  // which becomes October 2022; November 2023 plus 14 gives month 13, which becomes January 2025.
  if (newMonth < 1) {
    newMonth += 12;
    --newYear;
  } else if (newMonth > 12) {
    newMonth -= 12;
    ++newYear;
  }
  // Years outside 1..9999 throw the same message as a failed encode.
  if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
  const int lastDay = platform::DaysInMonth(static_cast<int>(newYear), static_cast<int>(newMonth));
  // The day is clamped to the target month, so January 31 plus one month lands on the last day of
  // February.
  if (day > lastDay) day = lastDay;
  // The time of day is kept by adding back the value's fraction.
  return EncodeDateChecked(static_cast<int>(newYear), static_cast<int>(newMonth), day) + (value - std::trunc(value));
}

DateTime RoundDateTime(DateTime value) {
  const double centiseconds = std::nearbyint(value * kSecondsPerDay * 100);  // ties to even
  // The value is rounded to centiseconds and then cut to whole seconds, so only the last 5 ms
  // before a second rounds up: 12.996 s gives 1300 cs and then 13 s, while 12.994 s gives 1299 cs
  // and then 12 s.
  return std::trunc(centiseconds / 100) / kSecondsPerDay;
}

// The result lands on whole seconds after the rounding above.
DateTime IncMinute(DateTime value, int32_t minutes) { return RoundDateTime(value + minutes / kMinutesPerDay); }

namespace {
struct Ymd {
  int year = 0, month = 0, day = 0;
};
Ymd Split(DateTime value) {
  Ymd d;
  platform::DecodeDate(value, d.year, d.month, d.day);
  return d;
}
}  // namespace

uint16_t GetYear(DateTime value) { return static_cast<uint16_t>(Split(value).year); }
uint16_t GetMonth(DateTime value) { return static_cast<uint16_t>(Split(value).month); }
uint16_t GetDay(DateTime value) { return static_cast<uint16_t>(Split(value).day); }
uint16_t GetQuarter(DateTime value) { return static_cast<uint16_t>(QuarterForMonth(Split(value).month)); }
int32_t QuarterForMonth(int32_t month) { return (month - 1) / kMonthsPerQuarter + 1; }
DateTime CutTime(DateTime value) { return std::trunc(value); }

DateTime FirstDayOfMonth(DateTime value) {
  const Ymd d = Split(value);
  return EncodeDateChecked(d.year, d.month, 1);
}

DateTime FirstDayOfYear(DateTime value) { return EncodeDateChecked(Split(value).year, 1, 1); }

DateTime FirstDayOfQuarter(DateTime value) {
  const Ymd d = Split(value);
  // The quarter's first month comes from its number, which gives the first day of the quarter.
  return EncodeDateChecked(d.year, (QuarterForMonth(d.month) - 1) * kMonthsPerQuarter + 1, 1);
}

// Rounds to the nearest whole second.
int64_t DateTimeToSeconds(DateTime value) { return std::llrint(value * kSecondsPerDay); }

bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day) {
  // The year range matches the one CalendarStep accepts.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= platform::DaysInMonth(year, month);
}

bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms) {
  return hour < 24 && minute < 60 && second < 60 && ms < 1000;
}

int64_t MillisecondsBetween(DateTime earlier, DateTime later) {
  // Rounded to the nearest millisecond; negative when `later` precedes `earlier`.
  return std::llround((later - earlier) * kMillisecondsPerDay);
}

}  // namespace testools
