// Reading dates and times from text by the library's format settings.
#include <cctype>

#include "platform/clock.h"
#include "testools/date_texts.h"

namespace testools {

namespace {

constexpr int kYearWindow = 50;  // two-digit years lie within 50 years back of now

// A forward cursor over text it holds by reference, so the text must outlive the reader.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  // A decimal number of at most `maxDigits` digits; `digits` tells how many were read.
  bool Number(int& value, int& digits, int maxDigits = 4) {
    value = 0;
    digits = 0;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) && digits < maxDigits) {
      value = value * 10 + (text_[at_] - '0');
      ++digits;
      ++at_;
    }
    // Reading stops at maxDigits, and the read fails if more digits follow: "12345" with a maximum
    // of 4 is refused.
    return digits > 0 && (at_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[at_])));
  }
  bool Separator(char separator) {
    if (at_ < text_.size() && text_[at_] == separator) {
      ++at_;
      return true;
    }
    return false;
  }

 private:
  const std::string& text_;
  size_t at_ = 0;
};

int CurrentYear() {
  int year = 0, month = 0, day = 0;
  platform::DecodeDate(platform::Now(), year, month, day);
  return year;
}

// 'd', 'm' and 'y' in the order the short date format names them.
std::string DateOrder(const std::string& format) {
  // Each letter counts once, at its first appearance: "yyyy-mm-dd" gives "ymd". A format lacking
  // any of the three falls back to "dmy".
  std::string order;
  for (char c : format) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((lower == 'd' || lower == 'm' || lower == 'y') && order.find(lower) == std::string::npos) order += lower;
  }
  return order.size() == 3 ? order : "dmy";
}

bool ReadDate(Reader& reader, const TFormatSettings& settings, DateTime& date) {
  int numbers[3] = {0, 0, 0}, digits[3] = {0, 0, 0};
  int count = 0;
  reader.SkipBlanks();
  while (count < 3) {
    if (!reader.Number(numbers[count], digits[count])) return false;
    ++count;
    // A missing separator ends the date early, after one or two numbers.
    if (count < 3 && !reader.Separator(settings.DateSeparator)) break;
  }
  // A single number is not a date.
  if (count < 2) return false;
  const std::string order = DateOrder(settings.ShortDateFormat);
  int year = CurrentYear(), month = 0, day = 0;
  bool twoDigitYear = false;
  int slot = 0;
  for (char field : order) {
    // With order "ymd", "03.15" fills month 3 and day 15.
    if (count == 2 && field == 'y') continue;  // day and month alone: this year
    if (field == 'd') day = numbers[slot];
    if (field == 'm') month = numbers[slot];
    if (field == 'y') {
      year = numbers[slot];
      // One or two digits are windowed, so "24" and "5" both are, while "0024" stays year 24.
      twoDigitYear = digits[slot] <= 2;
    }
    ++slot;
  }
  if (twoDigitYear) year = WindowedYear(year, CurrentYear());
  return platform::TryEncodeDate(year, month, day, date);
}

bool ReadTime(Reader& reader, const TFormatSettings& settings, DateTime& time) {
  int hour = 0, minute = 0, second = 0, digits = 0;
  reader.SkipBlanks();
  // Hour and minute are required and seconds are optional, each at most two digits: "9:5" reads
  // 09:05:00.
  if (!reader.Number(hour, digits, 2) || !reader.Separator(settings.TimeSeparator)) return false;
  if (!reader.Number(minute, digits, 2)) return false;
  if (reader.Separator(settings.TimeSeparator) && !reader.Number(second, digits, 2)) return false;
  return platform::TryEncodeTime(hour, minute, second, 0, time);
}

}  // namespace

int WindowedYear(int twoDigitYear, int currentYear) {
  const int base = currentYear - kYearWindow;
  int year = twoDigitYear + base / 100 * 100;
  // With current year 2024 the base is 1974: 80 gives 1980, and 30 first gives 1930, below the
  // base, and so becomes 2030.
  if (year < base) year += 100;
  return year;
}

bool TryTextToDate(const std::string& text, const TFormatSettings& settings, DateTime& date) {
  Reader reader(text);
  if (!ReadDate(reader, settings, date)) return false;
  reader.SkipBlanks();
  // Trailing blanks are allowed; any other leftover text fails.
  return reader.AtEnd();
}

bool TryTextToTime(const std::string& text, const TFormatSettings& settings, DateTime& time) {
  Reader reader(text);
  if (!ReadTime(reader, settings, time)) return false;
  reader.SkipBlanks();
  return reader.AtEnd();
}

bool TryTextToDateTime(const std::string& text, const TFormatSettings& settings, DateTime& value) {
  Reader reader(text);
  DateTime date = 0, time = 0;
  if (!ReadDate(reader, settings, date)) return false;
  reader.SkipBlanks();
  // The time is optional: text that ends after the date gives midnight.
  if (!reader.AtEnd() && !ReadTime(reader, settings, time)) return false;
  reader.SkipBlanks();
  if (!reader.AtEnd()) return false;
  value = date + time;
  return true;
}

}  // namespace testools
