#include "testools/help_page.h"

#include <unistd.h>

#include <climits>

#include "testools/process_control.h"
#include "testools/string_utils.h"

namespace testools {

HelpPage HelpPageLocation(const std::string& programFolder, const std::string& helpFile, const std::string& page,
                          const std::string& anchor) {
  // "H.chm" names the folder "H": the help is kept as plain pages, not as a compiled file.
  return {programFolder + "/" + ExtractOnlyName(helpFile) + "/" + page + ".htm", anchor};
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (size <= 0) return ".";
  return FolderOf(std::string(path, static_cast<size_t>(size)));
}

}  // namespace testools
