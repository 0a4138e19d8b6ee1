/*
 * Writes a number followed by the Russian noun form its value takes, and uses this to show a
 * DateTime as a day count or a date followed by a time.
 */
#include "testools/period_texts.h"

#include <cmath>
#include <limits>

#include "testools/date_time_format.h"

namespace testools {

std::string IntToStrWithText(int32_t number, const std::string& one, const std::string& few,
                             const std::string& many) {
  int32_t r = number % 100;
  // Endings 11 to 19 take the many form, so 21 gives one, 23 gives few, and 112 and 25 give many.
  r = (r >= 10 && r <= 19) ? 0 : r % 10;
  const std::string& form = r == 1 ? one : (r >= 2 && r <= 4) ? few : many;
  return std::to_string(number) + " " + form;
}

std::string DatePeriodToText(DateTime value) {
  const double days = std::trunc(value);
  // A value beyond 32 bits of days is no period of anything; it is shown at the limit.
  const double limited = std::fmax(std::fmin(days, std::numeric_limits<int32_t>::max()),
                                   std::numeric_limits<int32_t>::min());
  return IntToStrWithText(static_cast<int32_t>(std::isnan(limited) ? 0 : limited), "день", "дня", "дней");
}

std::string DateTimeToText(bool asPeriod, DateTime value) {
  const TFormatSettings settings = LibraryFormatSettings();
  std::string prefix;
  // Below one whole day only the time is written; otherwise the day count or the long date comes
  // first.
  if (std::trunc(value) > 0) prefix = asPeriod ? DatePeriodToText(value) + " " : FormatDateTime("dddddd ", value, settings);
  return prefix + FormatDateTime("tt", value, settings);
}

}  // namespace testools
