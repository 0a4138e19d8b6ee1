#pragma once
// The settings dialog's contents and how they map to the library object: loading, and applying
// in the order that decides what a bad speed leaves behind.
#include <cstdint>
#include <string>
#include <vector>

namespace timedrvgnss {

class TProjectLibrary;

inline constexpr int kComPortItems = 255;
inline constexpr int32_t kMinPeriodS = 10;
inline constexpr int32_t kMaxPeriodS = 2147483647;
inline constexpr int32_t kPeriodStepS = 10;

// The dialog's controls as values: list positions, texts, check marks.
struct TComSettingsValues {
  int PortIndex = 0;          // PortComboBox: COM1 is 0
  std::string PortText;       // PortComboBox's text on applying
  std::string SpeedText;      // SpeedComboBox (editable)
  int DataIndex = 3;          // bits - 5
  int ParityIndex = 0;
  int StopIndex = 0;
  bool AutoStart = false;     // chb1
  bool SynchroMode = false;   // chb2
  int OffsetIndex = 0;        // cbx1: 0 correction, 1..13 = 0..12, 14..25 = -1..-12
  int64_t Period = kMinPeriodS;  // e1
};

const std::vector<std::string>& PortItems();    // "COM1" .. "COM255"
const std::vector<std::string>& SpeedItems();   // "100" .. "115200"
const std::vector<std::string>& DataItems();    // "5" .. "8"
const std::vector<std::string>& ParityItems();  // "None" .. "Space"
const std::vector<std::string>& StopItems();    // "1", "1,5", "2"
const std::vector<std::string>& OffsetItems();  // the correction, "0".."12", "-1".."-12"

// The spin edit's rule: values outside the limits are pulled to the nearest one.
int64_t ClampPeriod(int64_t value);

TComSettingsValues LoadComSettings(const TProjectLibrary& library);
// Closes the port first; a speed that is not a whole number throws std::invalid_argument after
// the port name has already changed, and nothing later is changed or written.
void ApplyComSettings(const TComSettingsValues& values, TProjectLibrary& library);

}  // namespace timedrvgnss
