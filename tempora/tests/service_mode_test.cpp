// tempora and tavor without a display and as services, seen from outside: no display and no
// Qt platform named, so each must choose a windowless platform itself (a program that reached
// for a display would not start at all); settings and logs in the service's folders; SIGTERM
// runs the normal close sequence; the system journal's lines on stderr; and one tavor per
// machine driving the device.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_support/child_process.h"
#include "test_support/file_text.h"
#include "test_support/temp_folder.h"
#include "test_support/wait.h"

namespace {

namespace fs = std::filesystem;

constexpr int kStartLimitMs = 20000;  // a loaded machine starts Qt slowly

std::string Bin() {
  const char* bin = std::getenv("TESSARO_BIN");
  return bin ? bin : "";
}

// No display, no platform named, and the registry of the service's own folder.
const std::vector<std::string> kNoDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};

std::vector<std::string> With(std::vector<std::string> env, const std::vector<std::string>& more) {
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

bool Contains(const fs::path& file, const std::string& text) {
  return fs::exists(file) && test_support::ReadFileText(file.string()).find(text) != std::string::npos;
}

std::string ExitText(int status) {
  if (status == -1) return "still running (killed)";
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  return "signal " + std::to_string(WTERMSIG(status));
}

class ServiceMode : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Bin().empty());
    etc_ = root_ / "etc";
    log_ = root_ / "log";
    fs::create_directories(etc_);
    fs::create_directories(log_);
    // The shell finds its modules next to its program file: a copy of its own.
    fs::create_directories(root_ / "bin");
    for (const char* file : {"tempora", "TimeDrvGnss.so", "tavor"})
      fs::copy_file(fs::path(Bin()) / file, root_ / "bin" / file);
    fs::create_directory_symlink(fs::path(Bin()) / ".." / "lib", root_ / "lib");
  }
  void TearDown() override {
    for (pid_t pid : children_) test_support::Stop(pid, SIGKILL, 1000);
  }
  // The service's environment as systemd gives it, without a registry folder of the test's.
  std::vector<std::string> ServiceEnv() const {
    return With(kNoDisplay, {"CONFIGURATION_DIRECTORY=" + etc_.string(), "LOGS_DIRECTORY=" + log_.string(),
                             "TESSARO_REGISTRY_DIR="});
  }
  void SetRegistry(const std::string& key, const std::string& name, const std::string& value) {
    const std::string command = "TESSARO_REGISTRY_DIR='" + etc_.string() + "' " + Bin() + "/tessaro-reg set '" + key +
                                "' " + name + " '" + value + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  pid_t Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& output) {
    std::vector<std::string> argv{(root_ / "bin" / program).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = test_support::Spawn(argv, (root_ / output).string(), env, root_);
    if (pid > 0) children_.push_back(pid);
    return pid;
  }
  int Finish(pid_t pid, int signal = SIGTERM) {
    const int status = test_support::Stop(pid, signal, 20000);
    std::erase(children_, pid);
    return status;
  }

  test_support::TempFolder folder_{"service-mode"};
  const fs::path root_ = folder_.Path();
  fs::path etc_, log_;
  std::vector<pid_t> children_;
};

TEST_F(ServiceMode, WithoutSettingsAHeadlessProgramNamesTheFileItExpectsAndEnds) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    bool service;
    std::string expected;
  };
  const Case cases[] = {
      {"tempora", {"--service"}, true, (etc_ / "Tempora.ini").string()},
      {"tavor", {"--service"}, true, (etc_ / "HKLM.reg").string()},
      // Run by hand without a display: the program folder is writable, so the file is expected there.
      {"tempora", {}, false, (root_ / "bin" / "Tempora.ini").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.service ? " as a service" : " without a display"));
    const pid_t pid = Start(c.program, c.args, c.service ? ServiceEnv() : kNoDisplay, "missing.out");
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_TRUE(test_support::WaitUntil([&] { return (status = test_support::Ended(pid)) != -1; }, kStartLimitMs));
    std::erase(children_, pid);
    EXPECT_EQ(ExitText(status), "exit 78");
    EXPECT_TRUE(Contains(root_ / "missing.out", c.expected)) << test_support::ReadFileText((root_ / "missing.out").string());
  }
}

TEST_F(ServiceMode, TheShellRunsItsModuleWithoutWindowsAndReleasesItOnSigterm) {
  const fs::path link = root_ / "gps";
  const pid_t sim = test_support::Spawn({Bin() + "/nmea-sim", "--baud", "115200", "--link", link.string(), "--seconds", "120"},
                                        (root_ / "sim.out").string());
  ASSERT_GT(sim, 0);
  children_.push_back(sim);
  ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(link); }, 5000));
  SetRegistry("HKLM\\Software\\Korvex\\SerialPorts", "COM5", link.string());
  std::ofstream(etc_ / "Tempora.ini") << "[TimeDrvGnss]\nPort=COM5\nBaudRate=115200\nbAutoStart=1\nbSynchroMode=1\n"
                                         "TimeDiscret=60\n";
  // The shell's simulated clock runs 7 s ahead of the receiver: the module corrects it.
  const pid_t shell = Start("tempora", {"--service"}, With(ServiceEnv(), {"TESSARO_CLOCK=simulated:7"}), "shell.out");
  ASSERT_GT(shell, 0);
  const fs::path out = root_ / "shell.out";
  ASSERT_TRUE(test_support::WaitUntil([&] { return Contains(out, "TimeDrvGnss: установлено"); }, kStartLimitMs))
      << test_support::ReadFileText(out.string());
  EXPECT_TRUE(Contains(out, "tempora: начало работы (служба); настройки " + (etc_ / "Tempora.ini").string() + "; модулей: 1"));

  // The port is open: the close sequence asks the module twice (port, then done) and ends.
  EXPECT_EQ(ExitText(Finish(shell)), "exit 0") << test_support::ReadFileText(out.string());
  EXPECT_TRUE(Contains(out, "tempora: окончание работы, модули освобождены"));
  // Logs and journal in the service's log folder, nothing beside the program or the settings.
  EXPECT_TRUE(fs::exists(log_ / "Tempora.log"));
  bool journal = false;
  for (const auto& item : fs::directory_iterator(log_)) journal |= item.path().filename().string().starts_with("TimeDrvGnss");
  EXPECT_TRUE(journal) << "the corrections journal lies with the service's logs";
  EXPECT_FALSE(fs::exists(root_ / "bin" / "Tempora.log"));
  EXPECT_FALSE(fs::exists(etc_ / "Tempora.log"));
}

TEST_F(ServiceMode, TavorAsAServiceDrivesTheDeviceAloneAndEndsOnSigterm) {
  SetRegistry("HKLM\\Software\\Korvex\\Tavor", "ScheduleActive", "dword:0");
  SetRegistry("HKLM\\Software\\Korvex\\Tavor", "ComNumber", "dword:9");
  SetRegistry("HKLM\\Software\\Korvex\\SerialPorts", "COM9", "/nonexistent/tavor-port");
  // Each instance in a runtime folder of its own: two users, whose per-user instances never meet.
  for (const char* user : {"service", "operator"}) {
    fs::create_directories(root_ / user);
    fs::permissions(root_ / user, fs::perms::owner_all);
  }
  const pid_t service =
      Start("tavor", {"--service"}, With(ServiceEnv(), {"XDG_RUNTIME_DIR=" + (root_ / "service").string()}), "service.out");
  ASSERT_GT(service, 0);
  const fs::path out = root_ / "service.out";
  ASSERT_TRUE(test_support::WaitUntil([&] { return Contains(out, "tavor: Начало работы модуля Тавор."); }, kStartLimitMs))
      << test_support::ReadFileText(out.string());
  // The daily log goes to the service's log folder when the settings name none.
  EXPECT_TRUE(test_support::WaitUntil([&] {
    for (const auto& item : fs::directory_iterator(log_))
      if (Contains(item.path(), "Начало работы модуля Тавор.")) return item.path().filename().string().starts_with("Tavor");
    return false;
  }, kStartLimitMs));

  // An operator's tavor in a session (windows on the offscreen platform) finds the device taken.
  const pid_t session = Start("tavor", {},
                              {"QT_QPA_PLATFORM=offscreen", "TESSARO_REGISTRY_DIR=" + etc_.string(),
                               "XDG_RUNTIME_DIR=" + (root_ / "operator").string()},
                              "session.out");
  ASSERT_GT(session, 0);
  int status = -1;
  ASSERT_TRUE(test_support::WaitUntil([&] { return (status = test_support::Ended(session)) != -1; }, kStartLimitMs));
  std::erase(children_, session);
  EXPECT_EQ(ExitText(status), "exit 1");
  EXPECT_TRUE(Contains(root_ / "session.out", "устройством Тавор уже управляет другой экземпляр"))
      << test_support::ReadFileText((root_ / "session.out").string());
  EXPECT_EQ(test_support::Ended(service), -1) << "the service keeps running";

  EXPECT_EQ(ExitText(Finish(service)), "exit 0") << test_support::ReadFileText(out.string());
  EXPECT_TRUE(Contains(out, "tavor: Окончание работы модуля Тавор."));
}

}  // namespace
