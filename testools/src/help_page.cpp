/*
 * Locates a help page as a plain .htm file under the program's folder, and finds that folder from
 * the running executable.
 */
#include "testools/help_page.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/process_control.h"
#include "testools/string_utils.h"

namespace testools {

HelpPage HelpPageLocation(const std::string& programFolder, const std::string& helpFile, const std::string& page,
                          const std::string& anchor) {
  // The help is kept as plain pages, not as a compiled file.
  const std::string exact = programFolder + "/" + helpFile + "/" + page + ".htm";
  struct stat info {};
  // When the file is not found under helpFile as given, the folder becomes only the name part from
  // ExtractOnlyName, and that path is returned without a check.
  if (::stat(exact.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return {exact, anchor};
  return {programFolder + "/" + ExtractOnlyName(helpFile) + "/" + page + ".htm", anchor};
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned size; one byte of the
  // buffer is held back.
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // On failure the program folder is taken to be the current directory.
  if (size <= 0) return ".";
  return platform::FolderOf(std::string(path, static_cast<size_t>(size)));
}

}  // namespace testools
