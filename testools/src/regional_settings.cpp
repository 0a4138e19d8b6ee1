/*
 * Builds TFormatSettings from the LC_TIME locale that the environment selects. The locale's
 * strftime date and time formats are translated into the library's pattern letters. Each format is
 * accepted only if it has the needed fields and a separator, so an incomplete format leaves the
 * default in place. Month and day names come from the locale only when its codeset is UTF-8.
 */
#include "testools/regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace testools {

namespace {

// Converts the conversions it knows; other characters are kept, letters quoted.
std::string Converted(const std::string& in, char& separator, std::string& fields) {
  std::string out;
  separator = 0;
  bool afterField = false;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    // A known conversion becomes its pattern, its letters go into fields, and afterField is set so
    // the next plain non-space character becomes the separator: "%d.%m.%Y" gives "dd.mm.yyyy",
    // fields "dmY" and separator '.'.
    if (c == '%' && i + 1 < in.size()) {
      const char conversion = in[++i];
      const char* piece = nullptr;
      switch (conversion) {
        case 'd': piece = "dd"; break;
        case 'e': piece = "d"; break;
        case 'm': piece = "mm"; break;
        case 'Y': piece = "yyyy"; break;
        case 'y': piece = "yy"; break;
        case 'b': case 'h': piece = "mmm"; break;
        case 'B': piece = "mmmm"; break;
        case 'H': piece = "hh"; break;
        case 'k': piece = "h"; break;
        case 'I': piece = "hh"; break;
        case 'l': piece = "h"; break;
        case 'M': piece = "nn"; break;
        case 'S': piece = "ss"; break;
        case 'p': piece = "ampm"; break;
        case 'T': piece = "hh:nn:ss"; break;
        case 'R': piece = "hh:nn"; break;
        default: break;
      }
      if (piece == nullptr) continue;  // a conversion without a counterpart is left out
      out += piece;
      fields += conversion == 'T' ? "HMS" : conversion == 'R' ? "HM" : std::string(1, conversion);
      // %T and %R set ':' only when no separator has been found yet.
      if (conversion == 'T' || conversion == 'R') separator = separator ? separator : ':';
      afterField = true;
    } else {
      if (afterField && separator == 0 && c != ' ') separator = c;
      afterField = false;
      // Letters and the bytes of multi-byte characters are quoted one byte at a time, so the
      // pattern marks them as literal text.
      if (std::isalpha(static_cast<unsigned char>(c)) || (c & 0x80)) {
        out += '"';
        out += c;
        out += '"';
      } else {
        out += c;
      }
    }
  }
  return out;
}

// The locale the environment names for LC_TIME, by the usual precedence.
bool LocaleNameIsRussian() {
  // The first non-empty variable decides, and later ones are not checked.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != 0) return std::strncmp(value, "ru", 2) == 0;
  }
  return false;
}

bool HasAny(const std::string& fields, const char* options) { return fields.find_first_of(options) != std::string::npos; }

}  // namespace

bool DatePatternFromLocale(const std::string& strftimePattern, std::string& pattern, char& separator) {
  std::string fields;
  const std::string out = Converted(strftimePattern, separator, fields);
  // Day, month and year must all be present and a separator found, so "%d%m%Y" is refused.
  if (!HasAny(fields, "de") || !HasAny(fields, "mbhB") || !HasAny(fields, "Yy") || separator == 0) return false;
  pattern = out;
  return true;
}

bool TimePatternFromLocale(const std::string& strftimePattern, std::string& pattern, char& separator) {
  std::string fields;
  const std::string out = Converted(strftimePattern, separator, fields);
  // Hour and minute are required: "%H:%M:%S" gives "hh:nn:ss" with ':'.
  if (!HasAny(fields, "HkIl") || !HasAny(fields, "M") || separator == 0) return false;
  pattern = out;
  return true;
}

TFormatSettings RegionalFormatSettings() {
  TFormatSettings settings;
  // An empty name takes the locale from the environment; on failure the defaults are returned.
  const locale_t locale = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return settings;
  const char* name = ::nl_langinfo_l(CODESET, locale);
  // Copied into strings because the texts belong to the locale, which is freed at the end.
  const std::string dateFormat = ::nl_langinfo_l(D_FMT, locale);
  const std::string timeFormat = ::nl_langinfo_l(T_FMT, locale);
  // The C locale's "%m/%d/%y" names no region; keep the family's settings then.
  const bool regional = dateFormat != "%m/%d/%y";
  if (regional) {
    std::string pattern;
    char separator = 0;
    if (DatePatternFromLocale(dateFormat, pattern, separator)) {
      settings.ShortDateFormat = pattern;
      settings.DateSeparator = separator;
    }
    if (TimePatternFromLocale(timeFormat, pattern, separator)) {
      settings.LongTimeFormat = pattern;
      settings.TimeSeparator = separator;
      const size_t seconds = pattern.rfind(":ss");
      // The short time drops the last ":ss": "hh:nn:ss" gives "hh:nn".
      settings.ShortTimeFormat = seconds == std::string::npos ? pattern : pattern.substr(0, seconds) + pattern.substr(seconds + 3);
    }
    // Month and day names only from a UTF-8 locale, the encoding of every text of ours.
    if (name != nullptr && std::strcmp(name, "UTF-8") == 0) {
      for (int i = 0; i < 12; ++i) {
        settings.LongMonthNames[static_cast<size_t>(i)] = ::nl_langinfo_l(static_cast<nl_item>(MON_1 + i), locale);
        settings.ShortMonthNames[static_cast<size_t>(i)] = ::nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), locale);
      }
      // The long date keeps the Russian year word only in a Russian locale.
      if (!LocaleNameIsRussian()) settings.LongDateFormat = "d mmmm yyyy";
      for (int i = 0; i < 7; ++i) {
        // DAY_1 is Sunday, so index 0 holds Sunday.
        settings.LongDayNames[static_cast<size_t>(i)] = ::nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), locale);
        settings.ShortDayNames[static_cast<size_t>(i)] = ::nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), locale);
      }
    }
  }
  ::freelocale(locale);
  return settings;
}

}  // namespace testools
