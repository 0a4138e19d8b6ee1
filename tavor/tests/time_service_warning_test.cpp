// Another program disciplining the clock: one warning line each time the schedule becomes active.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "serial_fakes.h"
#include "tavor/controller.h"
#include "tavor/settings.h"
#include "test_support/temp_folder.h"

using namespace tavor;

namespace {

namespace fs = std::filesystem;

// The warning lines start with this prefix; the service name follows it, ended by a semicolon.
const char* const kWarningStart = "Внимание: часы компьютера уже подстраивает служба ";

class PaneView : public ITavorView {
 public:
  void ShowCurrentTime(const std::string&) override {}
  void ShowSchedule(const std::string&) override {}
  // Only the log lines are kept; the other view calls are ignored.
  void AppendLogLine(const std::string& line, int32_t) override { pane.push_back(line); }
  void StartTrayAnimation() override {}
  void StopTrayAnimation() override {}
  int Warnings(const std::string& service) const {
    int n = 0;
    // rfind at position 0 tests whether the line starts with the prefix, the service and ';', so a
    // different service's warning does not count.
    for (const auto& line : pane) n += line.rfind(kWarningStart + service + ";", 0) == 0;
    return n;
  }
  std::vector<std::string> pane;
};

// A process table with the given command names and an empty /run, in place of the machine's.
platform::TimeServiceRoots FakeSystem(const fs::path& root, const std::vector<std::string>& commands) {
  fs::create_directories(root / "proc");
  fs::create_directories(root / "run");
  // Each command gets its own numbered folder from 100 up with a comm file holding the name, as a
  // process table has.
  int pid = 100;
  for (const auto& name : commands) {
    fs::create_directories(root / "proc" / std::to_string(pid));
    std::ofstream(root / "proc" / std::to_string(pid++) / "comm") << name << "\n";
  }
  return {(root / "proc").string(), (root / "run").string()};
}

class TavorTimeServiceWarning : public ::testing::Test {
 protected:
  TavorTimeServiceWarning() {
    SetDefaults(settings);
    // Nothing but the schedule's own lines reaches the pane.
    settings.ConnectAtStartup = false;  // no device command: only the schedule's own lines
    settings.LogFolder = "";            // the pane only
    settings.MaxLogStrings = 100;
  }
  // Each controller gets a tick source that always returns 1 and a fake system built from the
  // given process names.
  std::unique_ptr<TTavorController> Controller(const std::vector<std::string>& processes) {
    return std::make_unique<TTavorController>(settings, link, view, [] { return 1u; },
                                              FakeSystem(folder.Path(), processes));
  }

  test_support::TempFolder folder{"tavor-time-service"};
  TSettings settings;
  // The link runs on a fake line, so no serial port is involved.
  TTavor link{comm_test::FakeFactory(std::make_shared<comm_test::FakeLine>())};
  PaneView view;
};

TEST_F(TavorTimeServiceWarning, AScheduleActiveAtStartWarnsOnceNamingTheService) {
  struct Case {
    const char* what;
    bool scheduleActive;
    std::vector<std::string> processes;
    std::string service;  // "" when no warning is due
  };
  const Case cases[] = {
      {"chronyd with the schedule on", true, {"systemd", "chronyd"}, "chronyd"},
      {"ntpd with the schedule on", true, {"ntpd"}, "ntpd"},
      {"chronyd with the schedule off", false, {"chronyd"}, ""},
      {"no other service", true, {"systemd", "Xorg"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The process folders are removed first, since pids restart at 100 and a shorter list would
    // otherwise leave the last case's commands behind.
    fs::remove_all(fs::path(folder.Path()) / "proc");
    view.pane.clear();
    settings.ScheduleActive = c.scheduleActive;
    auto controller = Controller(c.processes);
    controller->Start();
    controller->StartSchedule();
    // Three ticks check that the warning is not repeated while the schedule keeps running.
    for (int s = 0; s < 3; ++s) controller->Tick();
    if (c.service.empty()) {
      // With nothing due, no line may even begin with the warning prefix.
      for (const auto& line : view.pane) EXPECT_EQ(line.rfind(kWarningStart, 0), std::string::npos) << line;
    } else {
      EXPECT_EQ(view.Warnings(c.service), 1);
    }
  }
}

TEST_F(TavorTimeServiceWarning, SwitchingTheScheduleOnWarnsEachTimeButNotWhileItStaysOn) {
  settings.ScheduleActive = false;
  auto controller = Controller({"chronyd"});
  controller->Start();
  controller->StartSchedule();
  EXPECT_EQ(view.Warnings("chronyd"), 0);

  const struct {
    bool active;
    int warnings;
  } steps[] = {{true, 1}, {true, 1}, {false, 1}, {true, 2}};
  for (const auto& step : steps) {
    settings.ScheduleActive = step.active;
    controller->ApplyParameters();
    EXPECT_EQ(view.Warnings("chronyd"), step.warnings) << "after applying " << step.active;
  }

  // The closing window saves its parameters once more: no warning after the last line.
  settings.ScheduleActive = false;
  // Switching off before Shutdown makes the last application after it a switch back on, which
  // still must not warn.
  controller->ApplyParameters();
  controller->Shutdown();
  settings.ScheduleActive = true;
  controller->ApplyParameters();
  EXPECT_EQ(view.Warnings("chronyd"), 2);
  // The end line must remain the last line in the pane.
  EXPECT_EQ(view.pane.back().rfind("Окончание работы модуля Тавор.", 0), 0u);
}

// A port the system refuses for lack of rights: the log names the group that owns serial devices.
TEST(TavorPortRights, APortRefusedForLackOfRightsNamesTheGroupDialout) {
  struct Case {
    const char* what;
    int error;
    bool namesGroup;
  };
  // Only a refusal for lack of rights, EACCES, names the group; a missing device, ENOENT, does
  // not.
  const Case cases[] = {{"permission denied", EACCES, true}, {"no such device", ENOENT, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto line = std::make_shared<comm_test::FakeLine>();
    line->openError = c.error;
    TTavor link{comm_test::FakeFactory(line)};
    std::vector<std::string> trace;
    link.OnTrace = [&](const std::string& text, int) { trace.push_back(text); };
    TSettings settings;
    SetDefaults(settings);
    // The failing open is enough to produce the trace lines, so no device answer is involved.
    link.ReadDeviceTime(settings);
    bool named = false;
    for (const auto& text : trace) named = named || text.find("группу dialout") != std::string::npos;
    EXPECT_EQ(named, c.namesGroup);
  }
}

}  // namespace
