#pragma once
// The library's starting format settings from the process's locale (LC_TIME, by way of
// LC_ALL / LC_TIME / LANG). The C and POSIX locales name no region: they give the family's
// Russian regional settings.
#include <string>

#include "testools/date_time_format.h"

namespace testools {

TFormatSettings RegionalFormatSettings();

// One strftime date pattern ("%d.%m.%Y") as the family's pattern ("dd.mm.yyyy"); the date
// separator is the first character between two fields. False for a pattern without day,
// month and year.
bool DatePatternFromLocale(const std::string& strftimePattern, std::string& pattern, char& separator);
// One strftime time pattern ("%H:%M:%S") as the family's pattern ("hh:nn:ss"). False for a
// pattern without hours and minutes.
bool TimePatternFromLocale(const std::string& strftimePattern, std::string& pattern, char& separator);

}  // namespace testools
