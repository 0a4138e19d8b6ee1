// Which folder holds which hive without TESSARO_REGISTRY_DIR: every user has an own
// HKEY_CURRENT_USER, the machine's hives stay in the machine folder, and a user who may not
// change that folder is told so, naming the group, instead of being sent elsewhere. The machine
// folder here is a temporary one (TESSARO_MACHINE_REGISTRY_DIR), never the installation's.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <map>
#include <optional>
#include <string>

#include "platform/registry.h"
#include "test_support/file_text.h"
#include "test_support/temp_folder.h"

namespace platform {
namespace {

// Sets (or, with nullopt, unsets) environment variables and restores them afterwards.
class ScopedEnvironment {
 public:
  void Set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

class RegistryFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(scratch_.Path().c_str(), 0755);  // traversable for the other user below
    ::mkdir(machine_.c_str(), 0770);
    ::chmod(machine_.c_str(), 02770);  // mkdir leaves out the set-group-ID bit
    env_.Set("TESSARO_REGISTRY_DIR", std::nullopt);
    env_.Set("TESSARO_MACHINE_REGISTRY_DIR", machine_);
    BecomeUser("user1");
  }
  // A user is their configuration folder here: HOME and XDG_CONFIG_HOME of their own.
  std::string BecomeUser(const std::string& name) {
    const std::string home = scratch_.File(name);
    ::mkdir(home.c_str(), 0777);
    ::chmod(home.c_str(), 0777);
    env_.Set("HOME", home);
    env_.Set("XDG_CONFIG_HOME", home + "/.config");
    return home;
  }
  static void Write(HKEY root, const std::string& name, const std::string& value) {
    Registry reg(root);
    ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\Tempora", true));
    reg.WriteString(name, value);
  }
  static std::string Read(HKEY root, const std::string& name) {
    Registry reg(root);
    if (!reg.OpenKeyReadOnly("Software\\Korvex\\Tempora")) return "<no key>";
    return reg.ReadString(name);
  }

  test_support::TempFolder scratch_{"registry-folders"};
  std::string machine_ = scratch_.File("machine");
  ScopedEnvironment env_;
};

TEST_F(RegistryFolders, EachUserHasAnOwnCurrentUserHiveAndTheMachineHivesAreShared) {
  const std::string home1 = scratch_.File("user1");
  Write(HKEY_CURRENT_USER, "Layout", "user 1's windows");
  Write(HKEY_LOCAL_MACHINE, "Station", "north");
  EXPECT_EQ(HivePath(HKEY_CURRENT_USER), home1 + "/.config/tessaro/registry/HKCU.reg");
  EXPECT_EQ(HivePath(HKEY_LOCAL_MACHINE), machine_ + "/HKLM.reg");
  EXPECT_EQ(HivePath(HKEY_CLASSES_ROOT), machine_ + "/HKCR.reg");
  EXPECT_FALSE(test_support::ReadFileText(machine_ + "/HKLM.reg").empty());
  for (const std::string& folder : {home1 + "/.config/tessaro", home1 + "/.config/tessaro/registry"}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder << " is private to the user";
  }

  const std::string home2 = BecomeUser("user2");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Layout"), "<no key>");
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Station"), "north");
  Write(HKEY_CURRENT_USER, "Layout", "user 2's windows");
  EXPECT_EQ(HivePath(HKEY_CURRENT_USER), home2 + "/.config/tessaro/registry/HKCU.reg");

  BecomeUser("user1");
  EXPECT_EQ(Read(HKEY_CURRENT_USER, "Layout"), "user 1's windows");
}

TEST_F(RegistryFolders, WithoutAMachineFolderEveryHiveIsTheUsers) {
  ::rmdir(machine_.c_str());
  Write(HKEY_LOCAL_MACHINE, "Station", "bench");
  EXPECT_EQ(HivePath(HKEY_LOCAL_MACHINE), scratch_.File("user1") + "/.config/tessaro/registry/HKLM.reg");
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Station"), "bench");
}

TEST_F(RegistryFolders, ASharedFolderKeepsTheHivesToTheGroup) {
  Write(HKEY_LOCAL_MACHINE, "Password", "secret");
  struct stat st {};
  ASSERT_EQ(::stat((machine_ + "/HKLM.reg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
}

// An outsider: root's rights would hide the refusal, so a root test runs the outsider as nobody
// in a child; any other user is an outsider once the folder is not theirs to write.
TEST_F(RegistryFolders, AnOutsiderIsRefusedTheMachineHivesNamingTheGroupAndNothingGoesElsewhere) {
  Write(HKEY_LOCAL_MACHINE, "Password", "secret");
  if (::geteuid() != 0) ::chmod(machine_.c_str(), 02550);
  const std::string home = scratch_.File("user1");
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(report[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
    std::string said;
    const auto attempt = [&](const char* what, const std::function<void()>& f) {
      try {
        f();
        said += std::string(what) + ": done\n";
      } catch (const std::exception& e) {
        said += std::string(what) + ": " + e.what() + "\n";
      }
    };
    attempt("write", [] {
      Registry reg(HKEY_LOCAL_MACHINE);
      HiveFile(HKEY_LOCAL_MACHINE).Update([](RegKey& tree) {
        tree.Create("Software\\Korvex\\Tempora").SetValue(RegValue::String("Station", "south"));
        return true;
      });
    });
    attempt("open for writing", [] {
      Registry reg(HKEY_LOCAL_MACHINE);
      if (!reg.OpenKey("Software\\Korvex\\Tempora", true)) throw std::runtime_error("refused");
    });
    attempt("read", [] { Read(HKEY_LOCAL_MACHINE, "Password"); });
    attempt("own hive", [] { Write(HKEY_CURRENT_USER, "Layout", "mine"); });
    const bool written = ::write(report[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(written ? 0 : 1);
  }
  ::close(report[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(report[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_EQ(WEXITSTATUS(status), 0) << said;
  EXPECT_NE(said.find("write: The machine registry folder '" + machine_ + "' is not writable for this user: only root "
                      "and members of group tessaro may change HKEY_LOCAL_MACHINE"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("open for writing: refused"), std::string::npos) << said;
  EXPECT_NE(said.find("own hive: done"), std::string::npos) << said;
  if (::geteuid() == 0) {
    // The group-only folder also keeps the outsider from reading the machine's secrets.
    EXPECT_NE(said.find("is not readable for this user"), std::string::npos) << said;
  }
  struct stat st {};
  EXPECT_NE(::stat((home + "/.config/tessaro/registry/HKLM.reg").c_str(), &st), 0) << "a machine write went to the user";
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "Password"), "secret");
}

}  // namespace
}  // namespace platform
