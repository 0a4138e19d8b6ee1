/*
 * Formats DateTime values by pattern letters against a TFormatSettings, and keeps one process-wide
 * settings value that the other date code reads and replaces. FormatDateTime decodes the value
 * once into Parts. Formatter then walks the pattern, grouping runs of the same letter regardless
 * of case and appending fields, names from the settings, separators and quoted text. The letters
 * c, t and ddddd expand to the settings' own formats through Nested. The stored settings are
 * created on first use from RegionalFormatSettings and read and written under a mutex, with copies
 * handed out.
 */
#include "testools/date_time_format.h"

#include <cctype>
#include <cstdio>
#include <mutex>

#include "testools/regional_settings.h"

namespace testools {

namespace {

struct Parts {
  int year, month, day, hour, minute, second, ms, dayOfWeek;  // dayOfWeek 1 = Sunday
};

Parts Decode(platform::DateTime value) {
  Parts p{};
  platform::DecodeDate(value, p.year, p.month, p.day);
  platform::DecodeTime(value, p.hour, p.minute, p.second, p.ms);
  p.dayOfWeek = platform::DayOfWeek(value);
  return p;
}

std::string Padded(int number, int width) {
  char buffer[16];
  // Zero-padded to the width, though wider numbers are not cut: year 12345 at width 4 stays
  // "12345".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, number);
  return buffer;
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* word) {
  for (size_t i = 0; word[i] != 0; ++i) {
    // `word` must be lowercase, since only the text side is lowered.
    if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  }
  return true;
}

// Whether an am/pm specifier follows, which switches the hours to the 12-hour clock.
bool TwelveHourClockFrom(const std::string& format, size_t at) {
  // Any am/pm specifier anywhere from here to the end of the pattern counts, not only one directly
  // after.
  for (size_t i = at; i < format.size(); ++i) {
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
        StartsWithNoCase(format, i, "ampm")) {
      return true;
    }
  }
  return false;
}

class Formatter {
 public:
  Formatter(const Parts& parts, const TFormatSettings& settings) : p_(parts), s_(settings) {}

  void Append(const std::string& format, int depth) {
    // Remembers the previous letter so that M after H means minutes: in "hh:mm" the ':' is not a
    // letter, so 'H' carries over.
    char lastToken = ' ';
    size_t i = 0;
    while (i < format.size()) {
      const char c = format[i];
      char token = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      size_t run = 1;
      while (i + run < format.size() && std::toupper(static_cast<unsigned char>(format[i + run])) == token) ++run;
      if (std::isalpha(static_cast<unsigned char>(token))) {
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      switch (token) {
        case 'Y':
          // "y" and "yy" give the last two digits, and three or more give four.
          out_ += run <= 2 ? Padded(p_.year % 100, 2) : Padded(p_.year, 4);
          i += run;
          break;
        case 'M':
          // m gives "3", mm gives "03", mmm the short name and four or more the long name, indexed
          // from month - 1.
          out_ += run == 1 ? std::to_string(p_.month)
                  : run == 2 ? Padded(p_.month, 2)
                  : run == 3 ? s_.ShortMonthNames[static_cast<size_t>(p_.month - 1)]
                             : s_.LongMonthNames[static_cast<size_t>(p_.month - 1)];
          i += run;
          break;
        case 'D':
          // d and dd give the day of the month, while ddd and dddd give weekday names, indexed so
          // that Sunday is 0.
          if (run <= 4) {
            out_ += run == 1 ? std::to_string(p_.day)
                    : run == 2 ? Padded(p_.day, 2)
                    : run == 3 ? s_.ShortDayNames[static_cast<size_t>(p_.dayOfWeek - 1)]
                               : s_.LongDayNames[static_cast<size_t>(p_.dayOfWeek - 1)];
          } else {
            // ddddd expands to the short date format, and six or more d's to the long one.
            Nested(run == 5 ? s_.ShortDateFormat : s_.LongDateFormat, depth);
          }
          i += run;
          break;
        case 'H': {
          int hour = p_.hour;
          // On the 12-hour clock, 0 becomes 12 and 13 becomes 1; at most two letters are taken, so
          // "hhh" prints hh and then h.
          if (TwelveHourClockFrom(format, i)) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          const size_t used = std::min<size_t>(run, 2);
          out_ += used == 1 ? std::to_string(hour) : Padded(hour, 2);
          i += used;
          break;
        }
        case 'N': {
          const size_t used = std::min<size_t>(run, 2);
          out_ += used == 1 ? std::to_string(p_.minute) : Padded(p_.minute, 2);
          i += used;
          break;
        }
        case 'S': {
          const size_t used = std::min<size_t>(run, 2);
          out_ += used == 1 ? std::to_string(p_.second) : Padded(p_.second, 2);
          i += used;
          break;
        }
        case 'Z': {
          const size_t used = std::min<size_t>(run, 3);
          out_ += used == 1 ? std::to_string(p_.ms) : Padded(p_.ms, 3);
          i += used;
          break;
        }
        case 'T':
          // t expands to the short time format, and two or more to the long one.
          Nested(run == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, depth);
          i += run;
          break;
        case 'C':
          Nested(s_.ShortDateFormat, depth);
          // Milliseconds are ignored here, so 00:00:00.500 prints the date alone.
          if (p_.hour != 0 || p_.minute != 0 || p_.second != 0) {
            out_ += ' ';
            Nested(s_.LongTimeFormat, depth);
          }
          i += 1;
          break;
        case 'A':
          i += AppendAmPm(format, i);
          break;
        case '/':
          out_ += s_.DateSeparator;
          ++i;
          break;
        case ':':
          out_ += s_.TimeSeparator;
          ++i;
          break;
        case '\'':
        case '"': {
          const size_t close = format.find(c, i + 1);
          const size_t end = close == std::string::npos ? format.size() : close;
          out_.append(format, i + 1, end - i - 1);
          // Quoted text is copied as it is; an unclosed quote runs to the end of the pattern.
          i = close == std::string::npos ? format.size() : close + 1;
          break;
        }
        default:
          out_ += c;
          ++i;
          break;
      }
    }
  }

  // Moves the text out, so each Formatter gives one result.
  std::string Result() { return std::move(out_); }

 private:
  // Expansion goes at most two levels below the caller's pattern; one asked for at depth 2 is
  // dropped without output.
  void Nested(const std::string& format, int depth) {
    // Settings that name themselves must not recurse without end.
    if (depth < 2) Append(format, depth + 1);
  }

  size_t AppendAmPm(const std::string& format, size_t at) {
    const bool am = p_.hour < 12;
    // The case follows the first letter: "am/pm" gives am or pm, and "AM/PM" gives AM or PM;
    // "ampm" always uses the settings' strings.
    const bool lower = std::islower(static_cast<unsigned char>(format[at])) != 0;
    if (StartsWithNoCase(format, at, "am/pm")) {
      out_ += am ? (lower ? "am" : "AM") : (lower ? "pm" : "PM");
      return 5;
    }
    if (StartsWithNoCase(format, at, "a/p")) {
      out_ += am ? (lower ? "a" : "A") : (lower ? "p" : "P");
      return 3;
    }
    if (StartsWithNoCase(format, at, "ampm")) {
      out_ += am ? s_.TimeAMString : s_.TimePMString;
      return 4;
    }
    // An 'a' that starts no specifier is copied as it is.
    out_ += format[at];
    return 1;
  }

  const Parts& p_;
  const TFormatSettings& s_;
  std::string out_;
};

// Guards SettingsStore for both reading and replacing.
std::mutex g_settingsMutex;

TFormatSettings& SettingsStore() {
  // From the locale when the library loads; the family's regional settings without one.
  static TFormatSettings settings = RegionalFormatSettings();
  return settings;
}

}  // namespace

std::string FormatDateTime(const std::string& format, platform::DateTime value, const TFormatSettings& settings) {
  const Parts parts = Decode(value);
  Formatter formatter(parts, settings);
  // An empty pattern means "c".
  formatter.Append(format.empty() ? std::string("c") : format, 0);
  return formatter.Result();
}

std::string DateTimeToStr(platform::DateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}

TFormatSettings LibraryFormatSettings() {
  std::lock_guard lock(g_settingsMutex);
  // Returns a copy, so later changes to the store do not reach callers.
  return SettingsStore();
}

void SetLibraryFormatSettings(const TFormatSettings& settings) {
  std::lock_guard lock(g_settingsMutex);
  SettingsStore() = settings;
}

}  // namespace testools
