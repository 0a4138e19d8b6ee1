/*
 * Reads the display, Qt platform and systemd folder variables into a snapshot, then decides from
 * the arguments and that snapshot whether the program runs as a service and without windows.
 * DecideRunMode removes the service option from the arguments it passes on. ApplyRunMode turns the
 * decision into environment variables, so only reads that come after it see them.
 */
#include "platform/run_mode.h"

#include <cstdlib>

namespace platform {
namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// systemd passes a colon-separated list when the unit names several folders.
std::string FirstOfList(const std::string& list) { return list.substr(0, list.find(':')); }

}  // namespace

RunModeEnvironment RunModeEnvironment::Current() {
  RunModeEnvironment env;
  env.display = EnvOrEmpty("DISPLAY");
  env.waylandDisplay = EnvOrEmpty("WAYLAND_DISPLAY");
  env.qtPlatform = EnvOrEmpty("QT_QPA_PLATFORM");
  env.configurationDirectory = EnvOrEmpty("CONFIGURATION_DIRECTORY");
  env.logsDirectory = EnvOrEmpty("LOGS_DIRECTORY");
  return env;
}

RunMode DecideRunMode(const std::vector<std::string>& arguments, const RunModeEnvironment& env) {
  RunMode mode;
  for (const std::string& argument : arguments) {
    if (argument == kServiceOption) mode.service = true;
    else mode.arguments.push_back(argument);
  }
  const bool display = !env.display.empty() || !env.waylandDisplay.empty();
  // A named platform counts as a display. For example, with no service option, DISPLAY and
  // WAYLAND_DISPLAY empty and QT_QPA_PLATFORM "xcb", the mode is not headless.
  mode.headless = mode.service || (!display && env.qtPlatform.empty());
  // A service with a platform named keeps it (still without windows); otherwise no display
  // means a platform that needs none.
  if (mode.headless && env.qtPlatform.empty()) mode.qtPlatform = kHeadlessQtPlatform;
  return mode;
}

void ApplyRunMode(const RunMode& mode) {
  if (!mode.qtPlatform.empty()) ::setenv("QT_QPA_PLATFORM", mode.qtPlatform.c_str(), 1);
  // The overwrite flag is 0, so a TESSARO_REGISTRY_DIR that is already set keeps its value.
  if (mode.service) ::setenv("TESSARO_REGISTRY_DIR", ServiceSettingsFolder().c_str(), 0);
}

std::string ServiceSettingsFolder(const RunModeEnvironment& env) {
  // For example, "/etc/a:/etc/b" gives "/etc/a", and an unset variable gives "/etc/tessaro".
  const std::string given = FirstOfList(env.configurationDirectory);
  return given.empty() ? "/etc/tessaro" : given;
}

std::string ServiceLogFolder(const RunModeEnvironment& env) {
  const std::string given = FirstOfList(env.logsDirectory);
  return given.empty() ? "/var/log/tessaro" : given;
}

std::string MissingSettingsLine(const std::string& program, const std::string& expectedFile) {
  return program + ": нет дисплея и нет файла настроек " + expectedFile + " (настройки службы лежат в " +
         ServiceSettingsFolder() + "); программа завершается";
}

}  // namespace platform
