#pragma once
// Where the module keeps its own files (the corrections journal): beside the shell's files.
#include <filesystem>
#include <string>

namespace timedrvgnss {

// The folder of the module's files, derived from the settings path the shell hands out (the
// shell keeps Tempora.ini and Tempora.log together). The one place that decides it.
std::filesystem::path UserFilesFolder(const std::string& settingsPath);

}  // namespace timedrvgnss
