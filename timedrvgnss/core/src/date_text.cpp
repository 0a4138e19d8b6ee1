/*
 * Formats a DateTime with the given pattern through testools::FormatDateTime, using one default
 * settings object shared by all calls.
 */
#include "timedrvgnss/date_text.h"

#include "testools/date_time_format.h"

namespace timedrvgnss {

std::string FormatMoment(const char* format, platform::DateTime value) {
  static const testools::TFormatSettings settings;  // "." and ":" separators
  return testools::FormatDateTime(format, value, settings);
}

}  // namespace timedrvgnss
