#pragma once
// Texts of the module window that come from the library's state: the synchronisation display,
// the modem-line moments, the exchange-log lines, the software identification.
#include <string>

#include "platform/datetime.h"

namespace timedrvgnss {

inline constexpr const char* kSoftwareName = "Tavor-3_firware_v3.0";
inline constexpr const char* kSoftwareVersion = "3.0";
inline constexpr const char* kSoftwareMd5 = "ae81ecf2324e07f6133f3000ec1c8fd1";
// The exchange log keeps this many lines.
inline constexpr int kExchangeLogLines = 200;

// A clock difference as "hh:nn:ss.zzz" of its absolute value (whole days are not shown),
// with "- " in front when negative.
std::string DeltaText(platform::DateTime delta);
// "Зафиксировано: dd.mm.yyyy hh:nn:ss.zzz"
std::string MaxDeltaHint(platform::DateTime moment);
// "hh:nn:ss.zzz(1)" or "(0)": the moment of a modem-line change and the line's new state.
std::string ModemLineText(platform::DateTime now, bool on);
// "dd.mm.yyyy hh:nn:ss.zzz > " + the sentence.
std::string ExchangeLogLine(platform::DateTime now, const std::string& displayText);

}  // namespace timedrvgnss
