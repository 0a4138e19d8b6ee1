#pragma once
// Points TESSARO_REGISTRY_DIR at a fresh, empty folder for the object's lifetime and restores
// the previous setting afterwards, so that a test never reads or writes the default registry.
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "test_support/temp_folder.h"

namespace test_support {

class ScopedRegistryFolder {
 public:
  ScopedRegistryFolder() : folder_("registry") {
    if (const char* old = std::getenv("TESSARO_REGISTRY_DIR")) old_ = old;
    ::setenv("TESSARO_REGISTRY_DIR", folder_.Path().c_str(), 1);
  }
  ~ScopedRegistryFolder() {
    if (old_) {
      ::setenv("TESSARO_REGISTRY_DIR", old_->c_str(), 1);
    } else {
      ::unsetenv("TESSARO_REGISTRY_DIR");
    }
  }
  ScopedRegistryFolder(const ScopedRegistryFolder&) = delete;
  ScopedRegistryFolder& operator=(const ScopedRegistryFolder&) = delete;

  const std::string& Path() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  TempFolder folder_;
  std::optional<std::string> old_;
};

}  // namespace test_support
