/*
 * Tests SystemLock, a named lock file in a given folder: one holder per name, free again once the
 * holder is destroyed. The file keeps mode 0644 whatever the umask, and can still be locked after
 * it is made read-only. A symlink or a folder in the lock file's place, or a missing folder, gives
 * neither Held nor HeldByAnother, with a reason in Failure() for the first two.
 */
#include "platform/system_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(SystemLock, OneHolderAtATimeAndFreeAgainWhenTheHolderGoes) {
  test_support::TempFolder folder("system-lock");
  auto first = std::make_unique<platform::SystemLock>("device", folder.Path());
  ASSERT_TRUE(first->Held()) << first->Failure();
  // The lock file is the given folder plus a fixed prefix, the name and ".lock".
  EXPECT_EQ(first->Path(), folder.Path() + "/tessaro-device.lock");
  platform::SystemLock second("device", folder.Path());
  EXPECT_FALSE(second.Held());
  EXPECT_TRUE(second.HeldByAnother());
  EXPECT_TRUE(platform::SystemLock("other", folder.Path()).Held()) << "another name is another lock";
  // Destroying the first holder frees the name for the next SystemLock.
  first.reset();
  EXPECT_TRUE(platform::SystemLock("device", folder.Path()).Held());
}

TEST(SystemLock, TheFileIsOpenToEveryUserWhateverTheUmask) {
  test_support::TempFolder folder("system-lock");
  // A restrictive umask of 077 is set only around the lock's creation, so the check below shows
  // the 0644 mode is set on purpose.
  const mode_t old = ::umask(077);
  { platform::SystemLock lock("device", folder.Path()); }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((folder.Path() + "/tessaro-device.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A file another user made, readable only: taken read-only, as that user would.
  ::chmod((folder.Path() + "/tessaro-device.lock").c_str(), 0444);
  EXPECT_TRUE(platform::SystemLock("device", folder.Path()).Held());
}

TEST(SystemLock, RefusesWhatIsNotAPlainFileOfItsName) {
  test_support::TempFolder folder("system-lock");
  std::ofstream(folder.Path() + "/target") << "";
  fs::create_symlink(folder.Path() + "/target", folder.Path() + "/tessaro-linked.lock");
  fs::create_directory(folder.Path() + "/tessaro-folder.lock");
  // A symlink or a folder under the lock name is refused with a reason, and is not taken as
  // another holder.
  for (const char* name : {"linked", "folder"}) {
    SCOPED_TRACE(name);
    platform::SystemLock lock(name, folder.Path());
    EXPECT_FALSE(lock.Held());
    EXPECT_FALSE(lock.HeldByAnother());
    EXPECT_FALSE(lock.Failure().empty());
  }
  // A folder that does not exist gives neither state.
  platform::SystemLock missing("device", folder.Path() + "/no-such-folder");
  EXPECT_FALSE(missing.Held());
  EXPECT_FALSE(missing.HeldByAnother());
}

}  // namespace
