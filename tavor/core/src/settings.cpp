/*
 * Keeps the program's settings as named values under kSettingsKey in HKEY_LOCAL_MACHINE.
 * ForEachValue lists every value once, and the Reader and Writer visitors turn that list into a
 * load or a save. If the key is missing or any exception occurs during a load, every setting is
 * replaced by SetDefaults; a save that fails is dropped.
 */
#include "tavor/settings.h"

#include "platform/registry.h"

namespace tavor {

namespace {

constexpr const char* kDefaultPassword = "481526";
constexpr const char* kDefaultScheduleMask = "**:15:00";

// One table drives load and save, so the two can never disagree on names or order.
template <typename Visitor>
void ForEachValue(TSettings& s, Visitor&& v) {
  v.Bool("ParametersPanel", s.ParametersPanel);
  v.Bool("Tray", s.Tray);
  v.Bool("ConnectAtStartup", s.ConnectAtStartup);
  v.Bool("MsgError", s.MsgError);
  v.Bool("MsgUnResult", s.MsgUnResult);
  v.Bool("MsgResult", s.MsgResult);
  v.Bool("ShowTrafic", s.ShowTrafic);
  v.Int("MaxLogStrings", s.MaxLogStrings);
  v.Int("LogDeep", s.LogDeep);
  v.Text("LogFolder", s.LogFolder);
  v.Int("ComNumber", s.ComNumber);
  v.Text("Password", s.Password);
  v.Int("Attempts", s.Attempts);
  v.Text("ScheduleMask", s.ScheduleMask);
  v.Bool("ScheduleActive", s.ScheduleActive);
  v.Int("MinLimit", s.MinLimit);
  v.Int("MaxLimit", s.MaxLimit);
  v.Bool("LimitControl", s.LimitControl);
  v.Bool("StatusControl", s.StatusControl);
}

// Leaves a field untouched when its value is absent. SetDefaults is not applied first, so after
// LoadSettings a missing value keeps whatever the caller's settings already held.
struct Reader {
  platform::Registry& reg;
  void Bool(const char* name, bool& field) {
    if (reg.ValueExists(name)) field = reg.ReadBool(name);
  }
  void Int(const char* name, int32_t& field) {
    if (reg.ValueExists(name)) field = reg.ReadInteger(name);
  }
  void Text(const char* name, std::string& field) {
    if (!reg.ValueExists(name)) return;
    // A string read of an integer value would quietly give ""; the type must match. An
    // expandable string (common in hives exported from Windows) is read as it stands.
    const platform::RegDataType type = reg.GetDataType(name);
    // The throw reaches the catch in LoadSettings, so one wrongly typed text value resets every
    // setting to its default, not just that one.
    if (type != platform::RegDataType::String && type != platform::RegDataType::ExpandString)
      throw platform::ERegistryException(std::string("Invalid data type for '") + name + "'");
    field = reg.ReadString(name);
  }
};

struct Writer {
  platform::Registry& reg;
  // The fields are taken by non-const reference only to match the shape that ForEachValue calls.
  void Bool(const char* name, bool& field) { reg.WriteBool(name, field); }
  void Int(const char* name, int32_t& field) { reg.WriteInteger(name, field); }
  void Text(const char* name, std::string& field) { reg.WriteString(name, field); }
};

}  // namespace

void SetDefaults(TSettings& s) {
  // NextSyncTime survives the reset. Fields not set below keep their TSettings{} value.
  const platform::DateTime next = s.NextSyncTime;
  s = TSettings{};
  s.NextSyncTime = next;
  s.ParametersPanel = true;
  s.MsgError = s.MsgUnResult = s.MsgResult = true;
  s.MaxLogStrings = 10;
  s.LogDeep = 30;
  s.ComNumber = 1;
  s.Password = kDefaultPassword;
  s.Attempts = 1;
  s.ScheduleMask = kDefaultScheduleMask;
  s.ScheduleActive = true;
  s.MinLimit = 10;
  s.MaxLimit = 1800;
  s.LimitControl = s.StatusControl = true;
}

// A folder written as "logs\day" becomes "logs/day/". An empty folder stays empty.
std::string NormaliseLogFolder(std::string folder) {
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

void LoadSettings(TSettings& s) {
  try {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    // The key is opened read-only, so a load never creates it.
    if (!reg.OpenKeyReadOnly(kSettingsKey)) {
      SetDefaults(s);
      return;
    }
    ForEachValue(s, Reader{reg});
    s.LogFolder = NormaliseLogFolder(s.LogFolder);
  } catch (const std::exception&) {
    SetDefaults(s);
  }
}

void SaveSettings(const TSettings& settings) {
  try {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(kSettingsKey, true)) return;
    // Writer takes fields by non-const reference, so the const settings are copied first.
    TSettings copy = settings;
    ForEachValue(copy, Writer{reg});
  } catch (const std::exception&) {
    // An unwritable registry loses this save; the next occasion tries again.
  }
}

}  // namespace tavor
