#pragma once
// Where a page of the program's HTML help lies: next to the program, a folder named like the
// help file holds the pages "<page>.htm" — named exactly like it ("H.chm/") or without its
// extension ("H/").
#include <string>

namespace testools {

struct HelpPage {
  std::string file;    // the page's file path
  std::string anchor;  // "" for none
};

// The page in the folder named exactly like the help file when that page exists, else in the
// folder named without the extension.
HelpPage HelpPageLocation(const std::string& programFolder, const std::string& helpFile, const std::string& page,
                          const std::string& anchor);
// The folder of the running program (/proc/self/exe), without a trailing "/".
std::string ProgramFolder();

}  // namespace testools
