/*
 * Builds the fixed choice lists for the serial-port settings dialog and converts between the
 * library's stored settings and the dialog's indices and texts. LoadComSettings reads the port,
 * flags, hour offset and period into a TComSettingsValues. ApplyComSettings writes such a value
 * back, stopping reception first and saving through WriteSettings last. Both directions rely on
 * the list orders below: the data-bits index is the bit count minus 5, and the offset list holds
 * the correction entry at 0, "0".."12" at 1..13 and "-1".."-12" at 14..25.
 */
#include "timedrvgnss/com_settings_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "timedrvgnss/project_library.h"

namespace timedrvgnss {

namespace {


std::vector<std::string> Numbered(const std::string& prefix, int first, int last, int step = 1) {
  std::vector<std::string> items;
  // The sign of step picks the direction and last is included, so ("", -1, -12, -1) yields "-1"
  // through "-12".
  for (int n = first; step > 0 ? n <= last : n >= last; n += step) items.push_back(prefix + std::to_string(n));
  return items;
}

// The runtime's whole-number reader: optional blanks and sign, decimal digits, 32 bits.
int32_t StrToInt(const std::string& text) {
  // Only trailing blanks are cut here; leading ones are skipped below. An all-blank text becomes
  // empty, because npos + 1 wraps to 0, and then it throws.
  const std::string trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  const char* begin = trimmed.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  // Every remaining character must be a sign or a digit, so "12 3" or "" fails even where strtoll
  // would stop early. The range test rejects "2147483648".
  const bool digits = *begin && std::string(begin).find_first_not_of("+-0123456789") == std::string::npos;
  if (!digits || !end || *end || errno || value < INT32_MIN || value > INT32_MAX)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(value);
}

}  // namespace

const std::vector<std::string>& PortItems() {
  // Entries run from "COM1" to "COM" followed by kComPortItems, so index i stands for port number
  // i + 1.
  static const auto items = Numbered("COM", 1, kComPortItems);
  return items;
}
const std::vector<std::string>& SpeedItems() {
  static const std::vector<std::string> items = {"100", "1200", "2400", "4800", "9600", "19200", "115200"};
  return items;
}
const std::vector<std::string>& DataItems() {
  static const std::vector<std::string> items = {"5", "6", "7", "8"};
  return items;
}
const std::vector<std::string>& ParityItems() {
  static const std::vector<std::string> items = {"None", "Odd", "Even", "Mark", "Space"};
  return items;
}
const std::vector<std::string>& StopItems() {
  // The index is the library's stop-bits code 0, 1 or 2, which CharTimeMs reads as 1, 1.5 or 2
  // bits.
  static const std::vector<std::string> items = {"1", "1,5", "2"};
  return items;
}
const std::vector<std::string>& OffsetItems() {
  static const std::vector<std::string> items = [] {
    // Index 0 is the entry that ApplyComSettings turns into kCorrectionMode.
    std::vector<std::string> list = {"Коррекция (установка минут и секунд)"};
    for (const auto& s : Numbered("", 0, 12)) list.push_back(s);
    for (const auto& s : Numbered("", -1, -12, -1)) list.push_back(s);
    return list;
  }();
  return items;
}

int64_t ClampPeriod(int64_t value) { return std::clamp<int64_t>(value, kMinPeriodS, kMaxPeriodS); }

TComSettingsValues LoadComSettings(const TProjectLibrary& library) {
  TComSettingsValues v;
  const std::string& name = library.Port.DeviceName();
  int n = 1;
  try {
    // The number comes after the first three characters: "COM7" gives 7. A name of three
    // characters or fewer, or one with a non-numeric tail, throws and falls back to 1.
    n = StrToInt(name.size() > 3 ? name.substr(3) : std::string());
  } catch (const std::invalid_argument&) {
    n = 1;
  }
  // "COM7" gives index 6. "COM0", or a number above kComPortItems, gives -1 and an empty PortText.
  v.PortIndex = n >= 1 && n <= kComPortItems ? n - 1 : -1;  // a number outside the list selects nothing
  v.PortText = v.PortIndex >= 0 ? PortItems()[static_cast<size_t>(v.PortIndex)] : std::string();
  v.SpeedText = std::to_string(library.Port.BaudRate());
  v.ParityIndex = library.Port.Parity();
  // The index matches DataItems: 8 bits gives index 3, "8".
  v.DataIndex = library.Port.Databits() - 5;
  v.StopIndex = library.Port.Stopbits();
  v.AutoStart = library.bAutoStart;
  v.SynchroMode = library.bSynchroMode;
  const int32_t offset = library.HourOffset;
  // An offset of 3 gives index 4, "3". An offset of -2 gives 13 + 2 = 15, "-2", since -1 sits at
  // 14. Any other value selects index 0.
  v.OffsetIndex = offset >= 0 && offset <= 12 ? offset + 1 : offset >= -12 && offset <= -1 ? 13 - offset : 0;
  // A stored period outside kMinPeriodS..kMaxPeriodS is pulled to the nearer bound.
  v.Period = ClampPeriod(library.TimeDiscret);
  return v;
}

void ApplyComSettings(const TComSettingsValues& v, TProjectLibrary& library) {
  // The port closes before its parameters change. If SpeedText below is not a number, the
  // invalid_argument escapes with reception stopped and the device name already replaced.
  library.StopReception();
  library.Port.SetDeviceName(v.PortText);
  library.Port.SetBaudRate(static_cast<uint32_t>(StrToInt(v.SpeedText)));
  library.Port.SetParity(static_cast<uint8_t>(v.ParityIndex));
  library.Port.SetDatabits(static_cast<uint8_t>(v.DataIndex + 5));
  library.Port.SetStopbits(static_cast<uint8_t>(v.StopIndex));
  library.bAutoStart = v.AutoStart;
  library.bSynchroMode = v.SynchroMode;
  // Index 0 or below stores kCorrectionMode. Otherwise the list text is read back as a number:
  // index 15 gives -2.
  library.HourOffset = v.OffsetIndex <= 0 ? kCorrectionMode
                                          : StrToInt(OffsetItems()[static_cast<size_t>(v.OffsetIndex)]);
  library.TimeDiscret = static_cast<int32_t>(ClampPeriod(v.Period));
  // WriteSettings stops reception again and leaves it stopped; nothing here restarts the port.
  library.WriteSettings();
}

}  // namespace timedrvgnss
