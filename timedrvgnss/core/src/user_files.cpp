/*
 * Derives the user-files folder from the settings file's folder; an empty settings path gives an
 * empty folder.
 */
#include "timedrvgnss/user_files.h"

namespace timedrvgnss {

std::filesystem::path UserFilesFolder(const std::string& settingsPath, const platform::UserFileEnvironment& env) {
  if (settingsPath.empty()) return {};
  return platform::LogFolderForSettings(std::filesystem::path(settingsPath).parent_path().string(), env);
}

}  // namespace timedrvgnss
