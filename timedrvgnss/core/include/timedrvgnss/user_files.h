#pragma once
// Where the module keeps its own files (the corrections journal): beside the shell's log.
#include <filesystem>
#include <string>

#include "platform/user_files.h"

namespace timedrvgnss {

// The folder of the module's files, derived from the settings path the shell hands out: the
// shell's log folder, which is the settings file's folder while the shell keeps both next to its
// program, and the user's state folder when the settings live in the user's configuration folder.
// The one place that decides it.
std::filesystem::path UserFilesFolder(const std::string& settingsPath,
                                      const platform::UserFileEnvironment& env = platform::UserFileEnvironment::Current());

}  // namespace timedrvgnss
