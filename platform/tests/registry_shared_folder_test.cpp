// The machine-wide hive folder of an installation is shared by a group (set-group-ID folder):
// every member must be able to lock and replace the hives that another member wrote, and nobody
// else may read them (they hold passwords).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/registry.h"
#include "test_support/scoped_registry_folder.h"

namespace platform {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(RegistrySharedFolder, FilesInAGroupFolderStayGroupWritableWhateverTheUmask) {
  struct Case {
    const char* what;
    mode_t folderMode;
    mode_t expectedFileMode;
  };
  const Case cases[] = {
      {"set-group-ID folder", 02770, 0660},
      {"ordinary folder", 0755, 0644},
  };
  const mode_t oldMask = ::umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScopedRegistryFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
    Registry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\Tavor", true));
    reg.WriteString("LogFolder", "/var/log/tavor");
    EXPECT_EQ(ModeOf(folder.File("HKLM.reg")), c.expectedFileMode);
    EXPECT_EQ(ModeOf(folder.File("HKLM.reg.lock")) & c.expectedFileMode, c.expectedFileMode);
  }
  ::umask(oldMask);
}

}  // namespace
}  // namespace platform
