#pragma once
// How a window program runs: in a desktop session as always, headless (no display: no windows,
// no tray, the logic only), or as a system service (started by its systemd unit with
// --service: headless, settings in /etc/tessaro/, logs and journals in /var/log/tessaro/).
// Decided once in main, before the Qt application object exists.
#include <string>
#include <vector>

namespace platform {

// The command-line option the units pass.
inline constexpr const char* kServiceOption = "--service";
// The Qt platform a headless program chooses for itself.
inline constexpr const char* kHeadlessQtPlatform = "offscreen";

// What the decision depends on; Current() reads the process's environment.
struct RunModeEnvironment {
  std::string display;          // $DISPLAY
  std::string waylandDisplay;   // $WAYLAND_DISPLAY
  std::string qtPlatform;       // $QT_QPA_PLATFORM as given
  std::string configurationDirectory;  // $CONFIGURATION_DIRECTORY (systemd's ConfigurationDirectory=)
  std::string logsDirectory;           // $LOGS_DIRECTORY (systemd's LogsDirectory=)
  static RunModeEnvironment Current();
};

struct RunMode {
  bool service = false;   // --service was given
  bool headless = false;  // no windows and no tray
  std::string qtPlatform; // to set as QT_QPA_PLATFORM before Qt starts; "" leaves it alone
  std::vector<std::string> arguments;  // the command line without --service
};

// Headless: as a service, or without a display (neither DISPLAY nor WAYLAND_DISPLAY) unless
// QT_QPA_PLATFORM names a platform (the user's explicit choice, a test's offscreen windows).
RunMode DecideRunMode(const std::vector<std::string>& arguments, const RunModeEnvironment& env = RunModeEnvironment::Current());
// Sets QT_QPA_PLATFORM when the mode chose a platform, and for a service the registry folder
// (TESSARO_REGISTRY_DIR) to the service's settings folder unless one is given.
void ApplyRunMode(const RunMode& mode);

// A service's folders: systemd's ConfigurationDirectory/LogsDirectory when the unit gives them
// (the first of a list), else /etc/tessaro and /var/log/tessaro.
std::string ServiceSettingsFolder(const RunModeEnvironment& env = RunModeEnvironment::Current());
std::string ServiceLogFolder(const RunModeEnvironment& env = RunModeEnvironment::Current());

// The line a headless program writes when its settings file is missing, naming that file.
std::string MissingSettingsLine(const std::string& program, const std::string& expectedFile);
// The exit code then (EX_CONFIG of sysexits.h); the units do not restart on it.
inline constexpr int kExitMissingSettings = 78;

}  // namespace platform
