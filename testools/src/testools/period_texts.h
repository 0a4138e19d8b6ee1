#pragma once
// Russian texts for numbers of things and for periods.
#include <cstdint>
#include <string>

#include "testools/date_fields.h"

namespace testools {

// The number, a blank and the noun form the Russian plural rule picks: `one` (1, 21, 101),
// `few` (2-4, 22-24) or `many` (5-20, 0, negative numbers).
std::string IntToStrWithText(int32_t number, const std::string& one, const std::string& few,
                             const std::string& many);
// The whole days of the value with their noun: "1 день", "3 дня", "11 дней".
std::string DatePeriodToText(DateTime value);
// The time of day in the library's long time format, after the days as a period (asPeriod) or
// the date in the long date format when the value holds whole days.
std::string DateTimeToText(bool asPeriod, DateTime value);

}  // namespace testools
