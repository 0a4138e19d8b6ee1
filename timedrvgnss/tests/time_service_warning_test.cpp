// Another program disciplining the clock: one warning when reception with clock setting starts,
// in the shell's log and in the corrections journal, which lies beside the shell's log.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "contract/module_contract.h"
#include "serial_fakes.h"
#include "test_support/file_text.h"
#include "test_support/temp_folder.h"
#include "timedrvgnss/project_library.h"

using namespace timedrvgnss;

namespace {

namespace fs = std::filesystem;

const char* const kWarningEvent = "другая служба времени";

class IniHost final : public IMainProjectForm {
 public:
  explicit IniHost(std::string iniPath) : iniPath_(std::move(iniPath)) {}
  int32_t QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t GetHostValue(int32_t Code, void** Value) override {
    if (Code != kHostValueIniPath) return -1;
    *Value = const_cast<char*>(iniPath_.c_str());
    return 0;
  }
  int32_t HostCommand(int32_t, const TCommandArgs*) override { return -1; }

 private:
  std::string iniPath_;
};

struct ShellLogUi final : IGnssModuleUi {
  IGnssWindow* CreateWindow(TProjectLibrary&) override { return nullptr; }
  QIcon* NewLargeIcon() override { return nullptr; }
  QIcon* NewSmallIcon() override { return nullptr; }
  void LogToShell(const std::string& message) override { lines.push_back(message); }
  int Warnings(const std::string& service) const {
    int n = 0;
    for (const auto& line : lines) n += line.find(kWarningEvent) != std::string::npos && line.find(service) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines;
};

// A process table with the given command names and an empty /run, in place of the machine's.
platform::TimeServiceRoots FakeSystem(const fs::path& root, const std::vector<std::string>& commands) {
  int pid = 100;
  for (const auto& name : commands) {
    fs::create_directories(root / "proc" / std::to_string(pid));
    std::ofstream(root / "proc" / std::to_string(pid++) / "comm") << name << "\n";
  }
  fs::create_directories(root / "proc");
  fs::create_directories(root / "run");
  return {(root / "proc").string(), (root / "run").string()};
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string JournalText(const fs::path& folder) {
  std::string text;
  if (!fs::is_directory(folder)) return text;
  for (const auto& item : fs::directory_iterator(folder))
    if (item.path().filename().string().starts_with("TimeDrvGnss")) text += test_support::ReadFileText(item.path());
  return text;
}

class TimeServiceWarning : public ::testing::Test {
 protected:
  std::unique_ptr<TProjectLibrary> Library(const std::string& settings, const std::vector<std::string>& processes) {
    std::ofstream(ini_) << "[TimeDrvGnss]\nPort=/dev/fake-receiver\n" << settings;
    return std::make_unique<TProjectLibrary>(&host_, &ui_, comm_test::FakeFactory(line_),
                                             FakeSystem(root_ / "system", processes));
  }

  test_support::TempFolder folder_{"gnss-time-service"};
  const fs::path root_ = folder_.Path();
  const fs::path ini_ = root_ / "Tempora.ini";
  IniHost host_{ini_.string()};
  ShellLogUi ui_;
  std::shared_ptr<comm_test::FakeLine> line_ = std::make_shared<comm_test::FakeLine>();
};

TEST_F(TimeServiceWarning, NamesTheOtherServiceOncePerStartOfReceptionWithClockSetting) {
  auto library = Library("bSynchroMode=1\n", {"systemd", "chronyd"});
  EXPECT_EQ(ui_.Warnings("chronyd"), 0) << "nothing is said before reception starts";
  library->Start();
  EXPECT_EQ(ui_.Warnings("chronyd"), 1);
  EXPECT_NE(JournalText(root_).find(kWarningEvent), std::string::npos) << "journaled like the other notices";

  // The receiver went away and came back: the same reception, no second warning.
  library->Port.Close();
  library->Start();
  EXPECT_EQ(ui_.Warnings("chronyd"), 1);

  // The operator stops and starts again: a new start, a new warning.
  library->StopReception();
  library->Start();
  EXPECT_EQ(ui_.Warnings("chronyd"), 2);
  EXPECT_EQ(ui_.lines.size(), 2u) << "the warning is the only line";
}

TEST_F(TimeServiceWarning, SaysNothingWithoutClockSettingOrWithoutAnotherService) {
  struct Case {
    const char* what;
    const char* settings;
    std::vector<std::string> processes;
  };
  const Case cases[] = {
      {"reception without clock setting", "bSynchroMode=0\n", {"chronyd"}},
      {"no other service", "bSynchroMode=1\n", {"systemd", "Xorg", "tempora"}},
      {"the module hands its time to chronyd", "bSynchroMode=1\nClockSink=1\n", {"chronyd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto library = Library(c.settings, c.processes);
    library->Start();
    library->StopReception();
    EXPECT_TRUE(ui_.lines.empty());
    EXPECT_EQ(JournalText(root_), "");
  }
}

TEST_F(TimeServiceWarning, AnAutomaticStartWarnsAndAPortThatOpensLaterWarnsWhenItOpens) {
  line_->openable = {"/dev/other"};  // the configured receiver is absent at first
  auto library = Library("bSynchroMode=1\nbAutoStart=1\n", {"ntpd"});
  EXPECT_EQ(ui_.Warnings("ntpd"), 0) << "the port did not open: reception has not started";
  line_->openable.clear();
  library->Start();
  EXPECT_EQ(ui_.Warnings("ntpd"), 1);
}

TEST(GnssJournalFolder, LiesBesideTheShellsLogInTheUsersStateFolder) {
  // An installed shell keeps Tempora.ini in the configuration folder and Tempora.log in the state
  // folder; the journal goes with the log, and a settings folder next to the program keeps it.
  test_support::TempFolder folder{"gnss-journal-folder"};
  const fs::path root = folder.Path();
  const ScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
  const ScopedEnv state("XDG_STATE_HOME", (root / "state").string());
  const fs::path settingsFolder = root / "config" / "tessaro";
  fs::create_directories(settingsFolder);
  std::ofstream(settingsFolder / "Tempora.ini") << "[TimeDrvGnss]\nPort=/dev/fake-receiver\nbSynchroMode=1\n";
  IniHost host((settingsFolder / "Tempora.ini").string());
  ShellLogUi ui;
  TProjectLibrary library(&host, &ui, comm_test::FakeFactory(std::make_shared<comm_test::FakeLine>()),
                          FakeSystem(root / "system", {"chronyd"}));
  EXPECT_EQ(library.Journal().Folder(), root / "state" / "tessaro");
  library.Start();
  EXPECT_NE(JournalText(root / "state" / "tessaro").find(kWarningEvent), std::string::npos);
  EXPECT_EQ(JournalText(settingsFolder), "");
}

// A port the system refuses for lack of rights: the module's log line and journal name the group
// that owns serial devices; the error itself still reaches the caller as the port's own.
TEST_F(TimeServiceWarning, APortRefusedForLackOfRightsNamesTheGroupDialout) {
  struct Case {
    const char* what;
    int error;
    bool namesGroup;
  };
  // The journal folder is shared by the cases: the one that must not name the group comes first.
  const Case cases[] = {{"no such device", ENOENT, false}, {"permission denied", EACCES, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui_.lines.clear();
    line_->openError = c.error;
    auto library = Library("", {});
    EXPECT_THROW(library->Start(), comm::ECommError);
    const bool logged = !ui_.lines.empty() && ui_.lines.back().find("группу dialout") != std::string::npos;
    EXPECT_EQ(logged, c.namesGroup) << (ui_.lines.empty() ? "" : ui_.lines.back());
    EXPECT_EQ(JournalText(root_).find("группу dialout") != std::string::npos, c.namesGroup);
  }
}

}  // namespace
