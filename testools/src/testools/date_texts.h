#pragma once
// Date and time texts of the library: reading texts by the library's format settings, the
// family's fixed forms ("dd.mm.yyyy", "hh:nn:ss") and the compact and six-byte BCD forms.
// Unreadable input raises EConvertError with the family's messages.
#include <cstdint>
#include <string>

#include "testools/date_fields.h"
#include "testools/date_time_format.h"

namespace testools {

// A two-digit year placed in the 50 years up to 50 years after `currentYear` - 50.
int WindowedYear(int twoDigitYear, int currentYear);

// Reads by the order of day, month and year in settings.ShortDateFormat and the separators;
// two numbers alone are a date of the current year. False when the text does not read.
bool TryTextToDate(const std::string& text, const TFormatSettings& settings, DateTime& date);
bool TryTextToTime(const std::string& text, const TFormatSettings& settings, DateTime& time);
bool TryTextToDateTime(const std::string& text, const TFormatSettings& settings, DateTime& value);

// The family's forms. Each sets the library's settings it needs and leaves them so.
std::string TSRDateToStr(DateTime value);
std::string TSRTimeToStr(DateTime value);
std::string TSRDateTimeToStr(DateTime value);
DateTime TSRStrToDate(const std::string& text);
DateTime TSRStrToTime(const std::string& text);
DateTime TSRStrToDateTime(const std::string& text);
bool IsValidDate(const std::string& text);
bool IsValidTime(const std::string& text);
std::string DateTimeToStrWithMilliSec(DateTime value);

// Two BCD digits; a digit above 9 raises "'5A' is not a valid integer value".
int32_t BCDTOInt(uint8_t value);
// The decimal digits of `value` read as hexadecimal digits (59 gives 0x59).
int32_t IntToBCD(int32_t value);

struct SixByteFields {
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;  // year with its century
};
// The fields found in `bytes` from `offset`; a field past the end keeps what `fields` held.
void DecodeSixBytes(const std::string& bytes, int64_t offset, SixByteFields& fields);
DateTime SixBytesToDateTime(const std::string& bytes, int32_t offset, int32_t count);
// Six or twelve digits yymmdd[hhnnss]; -1.0 for a text shorter than six characters.
DateTime StringToDateTime(const std::string& text);

}  // namespace testools
