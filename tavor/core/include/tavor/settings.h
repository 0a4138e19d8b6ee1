#pragma once
// The device module's one settings record and its registry storage under
// HKEY_LOCAL_MACHINE\Software\Korvex\Tavor\ (the 19 values below, in this order).
#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace tavor {

inline constexpr const char* kSettingsKey = "Software\\Korvex\\Tavor\\";

struct TSettings {
  bool ParametersPanel = false;
  bool Tray = false;
  bool ConnectAtStartup = false;
  bool MsgError = false;
  bool MsgUnResult = false;
  bool MsgResult = false;
  bool ShowTrafic = false;
  int32_t MaxLogStrings = 0;
  int32_t LogDeep = 0;
  std::string LogFolder;  // ends in '/' when not empty
  int32_t ComNumber = 0;
  std::string Password;
  int32_t Attempts = 0;
  std::string ScheduleMask;
  bool ScheduleActive = false;
  int32_t MinLimit = 0;
  int32_t MaxLimit = 0;
  bool LimitControl = false;
  bool StatusControl = false;
  // Not stored: the moment of the next scheduled correction.
  platform::DateTime NextSyncTime = 0;

  bool operator==(const TSettings&) const = default;
};

void SetDefaults(TSettings& settings);
// Missing key: defaults. Missing values keep their field (zero, false, empty). A value that
// cannot be read (wrong type): defaults for the whole record.
void LoadSettings(TSettings& settings);
// Creates the key when needed; a registry that cannot be written is passed over silently.
void SaveSettings(const TSettings& settings);

// A log folder as stored: backslashes (a value from a Windows export) become '/', and a
// non-empty folder ends in '/'.
std::string NormaliseLogFolder(std::string folder);

}  // namespace tavor
