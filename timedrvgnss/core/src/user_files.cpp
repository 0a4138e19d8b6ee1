#include "timedrvgnss/user_files.h"

namespace timedrvgnss {

std::filesystem::path UserFilesFolder(const std::string& settingsPath) {
  if (settingsPath.empty()) return {};
  return std::filesystem::path(settingsPath).parent_path();
}

}  // namespace timedrvgnss
