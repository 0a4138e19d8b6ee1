#pragma once
// Fields of date-time values and the calendar steps the date exports are built on. Dates that
// do not exist raise EConvertError ("Invalid argument to date encode").
#include <cstdint>

#include "TesTools.h"
#include "platform/datetime.h"

namespace testools {

using platform::DateTime;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMinutesPerDay = 1440.0;
constexpr double kHoursPerDay = 24.0;
constexpr double kMillisecondsPerDay = 86400000.0;
constexpr int kMonthsPerQuarter = 3;

// EncodeDate / EncodeTime raising the library's EConvertError.
DateTime EncodeDateChecked(int year, int month, int day);
DateTime EncodeTimeChecked(int hour, int minute, int second, int ms);

// Year, month and day moved by `years` and `months`; the day is clamped to the new month and
// the time of day kept.
DateTime CalendarStep(DateTime value, int32_t years, int32_t months);
// Rounded to whole seconds: values less than 5 ms below a second go up to it, others are cut.
DateTime RoundDateTime(DateTime value);
DateTime IncMinute(DateTime value, int32_t minutes);

uint16_t GetYear(DateTime value);
uint16_t GetMonth(DateTime value);
uint16_t GetDay(DateTime value);
uint16_t GetQuarter(DateTime value);
int32_t QuarterForMonth(int32_t month);
DateTime CutTime(DateTime value);
DateTime FirstDayOfMonth(DateTime value);
DateTime FirstDayOfYear(DateTime value);
DateTime FirstDayOfQuarter(DateTime value);
int64_t DateTimeToSeconds(DateTime value);  // to the nearest second, ties to even

bool DateIsCorrect(uint16_t year, uint16_t month, uint16_t day);
bool TimeIsCorrect(uint16_t hour, uint16_t minute, uint16_t second, uint16_t ms);

// (later − earlier) in whole milliseconds, to the nearest.
int64_t MillisecondsBetween(DateTime earlier, DateTime later);

}  // namespace testools
