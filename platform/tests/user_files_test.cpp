/*
 * Tests where settings and logs go: a writable program folder holds both, unless it lies under
 * /usr, which is never used; otherwise they go to absolute XDG config and state folders or to
 * their HOME defaults, each with the program's subfolder, created with mode 0700.
 * LogFolderForSettings gives the log folder for a chosen settings folder, matching LogFolder when
 * the settings went to the standard place. The fixture builds a UserFileEnvironment whose writable
 * check returns a fixed answer, except in the last test, which uses the real file permissions.
 */
#include "platform/user_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "test_support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class UserFileFolders : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ + "/program"); }

  // The writable predicate ignores its path and returns the fixed answer, so the tests decide
  // writability without changing permissions.
  UserFileEnvironment Environment(bool programWritable, std::string xdgConfig, std::string xdgState) const {
    UserFileEnvironment env;
    env.home = root_ + "/home";
    env.xdgConfigHome = std::move(xdgConfig);
    env.xdgStateHome = std::move(xdgState);
    env.writable = [programWritable](const std::string&) { return programWritable; };
    return env;
  }

  test_support::TempFolder folder_{"user-files"};
  const std::string root_ = folder_.Path();
};

TEST_F(UserFileFolders, AWritableProgramFolderKeepsSettingsAndLogs) {
  const std::string program = root_ + "/program";
  const UserFileEnvironment env = Environment(true, root_ + "/xdg-config", root_ + "/xdg-state");
  EXPECT_EQ(SettingsFolder(program, env), program);
  EXPECT_EQ(LogFolder(program, env), program);
  // Using the program folder creates no XDG folders.
  EXPECT_FALSE(fs::exists(root_ + "/xdg-config")) << "nothing is created when the program folder is used";
}

TEST_F(UserFileFolders, AReadOnlyProgramFolderSendsThemToTheUsersFolders) {
  struct Case {
    const char* what;
    std::string xdgConfig, xdgState;
    std::string settings, logs;
  };
  const std::string home = root_ + "/home";
  const Case cases[] = {
      {"absolute XDG folders", root_ + "/cfg", root_ + "/state", root_ + "/cfg/tessaro", root_ + "/state/tessaro"},
      {"unset: the defaults under HOME", "", "", home + "/.config/tessaro", home + "/.local/state/tessaro"},
      {"relative values are ignored", "cfg", "state", home + "/.config/tessaro", home + "/.local/state/tessaro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UserFileEnvironment env = Environment(false, c.xdgConfig, c.xdgState);
    EXPECT_EQ(SettingsFolder(root_ + "/program", env), c.settings);
    EXPECT_EQ(LogFolder(root_ + "/program", env), c.logs);
    // Both folders must exist after the calls, readable and writable only by the user.
    for (const std::string& folder : {c.settings, c.logs}) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder << " is created";
      EXPECT_EQ(st.st_mode & 0777, 0700u) << folder << " is private to the user";
    }
    // HOME is removed between cases, so each case must create its own folders again.
    fs::remove_all(home);
  }
}

TEST_F(UserFileFolders, AProgramFolderUnderUsrIsNeverUsedEvenWhenWritable) {
  const UserFileEnvironment env = Environment(true, root_ + "/cfg", root_ + "/state");
  // The third path reaches /usr/lib through "..", and is still treated as under /usr.
  for (const std::string program : {"/usr/lib/x86_64-linux-gnu/tessaro", "/usr/local/lib/tessaro", "/usr/bin/../lib/t"}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(SettingsFolder(program, env), root_ + "/cfg/tessaro");
    EXPECT_EQ(LogFolder(program, env), root_ + "/state/tessaro");
  }
  // A folder whose name only starts with "usr" is not under /usr and is used as it stands.
  EXPECT_EQ(SettingsFolder("/usrlocal/tessaro", env), "/usrlocal/tessaro");
}

TEST_F(UserFileFolders, TheLogFolderFollowsWhereTheSettingsWent) {
  const std::string program = root_ + "/program";
  const std::string state = root_ + "/state/tessaro";
  for (const bool writable : {true, false}) {
    SCOPED_TRACE(writable ? "writable program folder" : "read-only program folder");
    const UserFileEnvironment env = Environment(writable, root_ + "/cfg", root_ + "/state");
    // Whether the program folder was writable or not, the settings folder leads to the same log
    // folder that LogFolder picks.
    EXPECT_EQ(LogFolderForSettings(SettingsFolder(program, env), env), LogFolder(program, env));
  }
  struct Case {
    const char* what;
    std::string settings, logs;
  };
  // Only the configuration folder itself, after removing a trailing slash or "..", sends logs to
  // the state folder; any other folder keeps the logs with the settings.
  const Case cases[] = {
      {"the configuration folder written with a trailing slash", root_ + "/cfg/tessaro/", state},
      {"the configuration folder reached through ..", root_ + "/cfg/x/../tessaro", state},
      {"another folder under the configuration folder", root_ + "/cfg/tessaro-old", root_ + "/cfg/tessaro-old"},
      {"a folder a test host chose", root_ + "/scratch", root_ + "/scratch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LogFolderForSettings(c.settings, Environment(true, root_ + "/cfg", root_ + "/state")), c.logs);
  }
  EXPECT_TRUE(fs::is_directory(state)) << "the state folder is created as LogFolder creates it";
}

TEST(UserFiles, ProgramFolderIsTheFolderOfTheRunningFile) {
  EXPECT_TRUE(fs::equivalent(ProgramFolder() + "/" + fs::read_symlink("/proc/self/exe").filename().string(),
                             "/proc/self/exe"));
}

TEST_F(UserFileFolders, ThePermissionsOfTheRealFolderDecide) {
  // Root can write a 0555 folder, so the permission check would not change the result.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder; the package test runs this as another user";
  const std::string program = root_ + "/program";
  // Current() brings the real writable check; HOME and the XDG values are then replaced so nothing
  // real is touched.
  UserFileEnvironment env = UserFileEnvironment::Current();
  env.home = root_ + "/home";
  env.xdgConfigHome.clear();
  env.xdgStateHome.clear();
  EXPECT_EQ(SettingsFolder(program, env), program);
  ::chmod(program.c_str(), 0555);
  EXPECT_EQ(SettingsFolder(program, env), env.home + "/.config/tessaro");
  EXPECT_EQ(LogFolder(program, env), env.home + "/.local/state/tessaro");
  ::chmod(program.c_str(), 0755);
}

}  // namespace
}  // namespace platform
