// The family's fixed date and time texts, the compact text and the six-byte BCD form.
#include <cstdio>

#include "platform/clock.h"
#include "testools/date_texts.h"

namespace testools {

namespace {

constexpr char kFamilyDateSeparator = '.';
constexpr char kFamilyTimeSeparator = ':';
constexpr const char* kFamilyDateFormat = "dd.mm.yyyy";
constexpr const char* kFamilyTimeFormat = "hh:nn:ss";

// The settings with the family's date form, stored as the library's settings.
TFormatSettings UseFamilyForms(bool date, bool time) {
  // Changes the process-wide library settings as a side effect, so later LibraryFormatSettings
  // calls, including IsValidDate's separator check, see the family forms.
  TFormatSettings settings = LibraryFormatSettings();
  if (date) {
    settings.DateSeparator = kFamilyDateSeparator;
    settings.ShortDateFormat = kFamilyDateFormat;
  }
  if (time) {
    settings.TimeSeparator = kFamilyTimeSeparator;
    settings.LongTimeFormat = kFamilyTimeFormat;
  }
  SetLibraryFormatSettings(settings);
  return settings;
}

[[noreturn]] void NotA(const char* what, const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid " + what);
}

int CurrentCentury() {
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(platform::Now(), year, month, day);
  // The year cut to its century: 2024 gives 2000.
  return year / 100 * 100;
}

}  // namespace

// "ddddd" expands to the short date format, so 5 March 2024 reads "05.03.2024".
std::string TSRDateToStr(DateTime value) { return FormatDateTime("ddddd", value, UseFamilyForms(true, false)); }
std::string TSRTimeToStr(DateTime value) { return FormatDateTime("tt", value, UseFamilyForms(false, true)); }
// "c" gives the date, plus the long time only when hours, minutes or seconds are non-zero.
std::string TSRDateTimeToStr(DateTime value) { return DateTimeToStr(value, UseFamilyForms(true, true)); }

DateTime TSRStrToDate(const std::string& text) {
  DateTime date = 0;
  // A text that does not parse throws EConvertError, as in "'31.02.2024' is not a valid date".
  if (!TryTextToDate(text, UseFamilyForms(true, false), date)) NotA("date", text);
  return date;
}

DateTime TSRStrToTime(const std::string& text) {
  DateTime time = 0;
  if (!TryTextToTime(text, UseFamilyForms(false, true), time)) NotA("time", text);
  return time;
}

DateTime TSRStrToDateTime(const std::string& text) {
  DateTime value = 0;
  if (!TryTextToDateTime(text, UseFamilyForms(true, true), value)) NotA("date and time", text);
  return value;
}

bool IsValidDate(const std::string& text) {
  // Text without the current date separator is rejected without parsing; any std::exception from
  // the parse also counts as not valid.
  if (text.find(LibraryFormatSettings().DateSeparator) == std::string::npos) return false;
  try {
    TSRStrToDate(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsValidTime(const std::string& text) {
  if (text.find(LibraryFormatSettings().TimeSeparator) == std::string::npos) return false;
  try {
    TSRStrToTime(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string DateTimeToStrWithMilliSec(DateTime value) {
  // Only the time with milliseconds, such as "14:05:09.007"; ':' becomes the library's time
  // separator.
  return FormatDateTime("hh:nn:ss.zzz", value, LibraryFormatSettings());
}

int32_t BCDTOInt(uint8_t value) {
  const int high = value >> 4, low = value & 0x0F;
  // Each nibble must be a decimal digit: 0x47 gives 47, while 0x4A throws with the text '4A'.
  if (high > 9 || low > 9) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", value);
    throw EConvertError(std::string("'") + hex + "' is not a valid integer value");
  }
  return high * 10 + low;
}

int32_t IntToBCD(int32_t value) {
  const std::string digits = std::to_string(value);
  // A negative number, or more digits than 32 bits hold as hexadecimal, does not convert.
  constexpr size_t kMaxHexDigits = 8;
  if (value < 0 || digits.size() > kMaxHexDigits) throw EConvertError("'$" + digits + "' is not a valid integer value");
  // The decimal digits are read as hexadecimal, so 47 becomes 0x47, which is 71.
  return static_cast<int32_t>(std::stoul(digits, nullptr, 16));
}

void DecodeSixBytes(const std::string& bytes, int64_t offset, SixByteFields& fields) {
  int* const order[] = {&fields.hour, &fields.minute, &fields.second, &fields.day, &fields.month, &fields.year};
  for (int i = 0; i < 6; ++i) {
    const int64_t at = offset + i;
    // Bytes outside the text are skipped, leaving that field as it was.
    if (at < 0 || at >= static_cast<int64_t>(bytes.size())) continue;
    *order[i] = BCDTOInt(static_cast<uint8_t>(bytes[static_cast<size_t>(at)]));
  }
  // The century is added only when the year byte was read: 0x24 becomes 24 plus the current
  // century.
  if (offset + 5 >= 0 && offset + 5 < static_cast<int64_t>(bytes.size())) fields.year += CurrentCentury();
}

DateTime SixBytesToDateTime(const std::string& bytes, int32_t offset, int32_t count) {
  std::string taken;
  // Takes count bytes from offset; an offset past the end, a negative offset or a count below 1
  // leaves the text empty.
  if (offset >= 0 && count > 0 && static_cast<size_t>(offset) < bytes.size()) taken = bytes.substr(offset, count);
  SixByteFields f;
  DecodeSixBytes(taken, 0, f);
  if (taken.size() < 6) f.year = CurrentCentury();  // the year byte is missing: its digits are 0
  DateTime result = 0;
  // Invalid time fields give midnight, and invalid date fields add nothing, leaving the time
  // alone.
  if (TimeIsCorrect(f.hour, f.minute, f.second, 0)) result = EncodeTimeChecked(f.hour, f.minute, f.second, 0);
  if (DateIsCorrect(static_cast<uint16_t>(f.year), static_cast<uint16_t>(f.month), static_cast<uint16_t>(f.day))) {
    result += EncodeDateChecked(f.year, f.month, f.day);
  }
  return result;
}

DateTime StringToDateTime(const std::string& text) {
  constexpr size_t kDateDigits = 6, kDateTimeDigits = 12;
  // Fewer than six characters give -1.0.
  if (text.size() < kDateDigits) return -1.0;
  const TFormatSettings saved = LibraryFormatSettings();
  // Read as year, month, day with the current separators; the formats come back afterwards,
  // also when the read fails.
  TFormatSettings reading = saved;
  // The formats here are set only in a local copy, so the library settings are never changed by
  // this call.
  const std::string ds(1, saved.DateSeparator), ts(1, saved.TimeSeparator);
  reading.ShortDateFormat = "yy" + ds + "mm" + ds + "dd";
  reading.ShortTimeFormat = "hh" + ts + "nn" + ts + "ss";
  // "240315" becomes "24.03.15" with a '.' separator, read year-month-day: 15 March, with the
  // two-digit year windowed.
  const std::string dateText = text.substr(0, 2) + ds + text.substr(2, 2) + ds + text.substr(4, 2);
  DateTime result = 0;
  if (!TryTextToDate(dateText, reading, result)) NotA("date", dateText);
  // From twelve characters on, the next six are read as hh, nn and ss; "240315093000" adds
  // 09:30:00. Text between six and twelve characters long gets no time, and anything past twelve
  // is ignored.
  if (text.size() >= kDateTimeDigits) {
    const std::string timeText = text.substr(6, 2) + ts + text.substr(8, 2) + ts + text.substr(10, 2);
    DateTime time = 0;
    if (!TryTextToTime(timeText, reading, time)) NotA("time", timeText);
    result += time;
  }
  return result;
}

}  // namespace testools
