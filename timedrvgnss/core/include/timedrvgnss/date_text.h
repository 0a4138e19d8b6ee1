#pragma once
// Date and time texts of the module's displays and journal, by the family's format patterns.
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

inline constexpr const char* kDateFormat = "dd.mm.yyyy";
inline constexpr const char* kTimeMsFormat = "hh:nn:ss.zzz";
inline constexpr const char* kMomentFormat = "dd.mm.yyyy hh:nn:ss.zzz";

std::string FormatMoment(const char* format, platform::DateTime value);

}  // namespace timedrvgnss
