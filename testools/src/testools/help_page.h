#pragma once
// Where a page of the program's HTML help lies: next to the program, a folder named like the
// help file (without its extension) holds the pages "<page>.htm".
#include <string>

namespace testools {

struct HelpPage {
  std::string file;    // the page's file path
  std::string anchor;  // "" for none
};

HelpPage HelpPageLocation(const std::string& programFolder, const std::string& helpFile, const std::string& page,
                          const std::string& anchor);
// The folder of the running program (/proc/self/exe), without a trailing "/".
std::string ProgramFolder();

}  // namespace testools
