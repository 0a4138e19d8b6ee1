#pragma once
// A fresh, empty folder for one test, removed with everything in it when the object goes.
// It lies under $TESSARO_TEST_SCRATCH (set by CTest for every test program) or else under the
// system's temporary folder, never anywhere a user keeps files.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace test_support {

inline std::filesystem::path ScratchBase() {
  const char* scratch = std::getenv("TESSARO_TEST_SCRATCH");
  return scratch && *scratch ? std::filesystem::path(scratch) : std::filesystem::temp_directory_path();
}

class TempFolder {
 public:
  // `prefix` names the folder's purpose, so that a left-over one tells who made it.
  explicit TempFolder(const std::string& prefix = "test") {
    std::string pattern = (ScratchBase() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder like " + pattern);
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace test_support
