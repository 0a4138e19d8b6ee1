/*
 * Tests OtherTimeService, which names another time daemon running on the system, or gives an empty
 * string, by reading a process tree and a run folder whose roots it is given. FakeSystem builds
 * such trees in a temporary folder: one numbered folder per process with its comm and
 * NUL-separated cmdline, plus an optional timesyncd synchronised flag. timesyncd counts only while
 * both its process and the flag exist; chronyd counts unless its arguments keep it from setting
 * the clock.
 */
#include "platform/time_service_probe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "test_support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fake /proc with the given command names, one process folder each, and a fake /run.
class FakeSystem {
 public:
  // Both roots exist even when no process is added, so an empty system is a valid input.
  FakeSystem() {
    fs::create_directories(root_ + "/proc");
    fs::create_directories(root_ + "/run");
  }

  void AddProcess(const std::string& folder, const std::string& comm, const std::vector<std::string>& args = {}) {
    fs::create_directories(root_ + "/proc/" + folder);
    // comm ends with a newline, as the kernel's comm file does.
    std::ofstream(root_ + "/proc/" + folder + "/comm") << comm << "\n";
    std::ofstream cmdline(root_ + "/proc/" + folder + "/cmdline", std::ios::binary);
    // cmdline holds the program path and then each argument, each ended by a NUL byte.
    cmdline << "/usr/sbin/" << comm << '\0';
    for (const std::string& arg : args) cmdline << arg << '\0';
  }
  void MarkTimesyncdSynchronised() {
    fs::create_directories(root_ + "/run/systemd/timesync");
    std::ofstream(root_ + "/run/systemd/timesync/synchronized");
  }
  TimeServiceRoots Roots() const { return {root_ + "/proc", root_ + "/run"}; }

 private:
  test_support::TempFolder folder_{"time-services"};
  // Declared after folder_, so folder_ is built first and its path is ready here.
  const std::string root_ = folder_.Path();
};

TEST(TimeServiceProbe, NamesTheServiceThatDisciplinesTheClock) {
  struct Case {
    const char* what;
    std::vector<std::string> processes;
    bool timesyncdSynchronised;
    std::string expected;
  };
  // The kernel cuts comm to 15 characters, so timesyncd appears as "systemd-timesyn" yet is
  // reported by its full name.
  const Case cases[] = {
      {"nothing but a desktop", {"systemd", "Xorg", "tempora"}, false, ""},
      {"chronyd running", {"systemd", "chronyd"}, false, "chronyd"},
      {"ntpd running", {"ntpd", "bash"}, false, "ntpd"},
      {"timesyncd synchronised", {"systemd-timesyn"}, true, "systemd-timesyncd"},
      {"timesyncd not yet synchronised", {"systemd-timesyn"}, false, ""},
      {"flag left behind by a stopped timesyncd", {"bash"}, true, ""},
      {"a lookalike name is not the daemon", {"chronyd-helper", "xntpd"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystem system;
    int pid = 1;
    // Process folders are numbered 1, 2, 3 in the order given.
    for (const std::string& name : c.processes) system.AddProcess(std::to_string(pid++), name);
    if (c.timesyncdSynchronised) system.MarkTimesyncdSynchronised();
    EXPECT_EQ(OtherTimeService(system.Roots()), c.expected);
  }
}

TEST(TimeServiceProbe, AChronydThatLeavesTheClockAloneDoesNotCount) {
  struct Case {
    std::vector<std::string> args;
    bool counts;
  };
  // Per these cases, -x alone, in a flag group such as -dx, or -Q stops chronyd counting, while an
  // x inside the value of -f or -u does not.
  const Case cases[] = {
      {{}, true},
      {{"-F", "1"}, true},
      {{"-x"}, false},
      {{"-d", "-x", "-f", "/tmp/c.conf"}, false},
      {{"-dx"}, false},
      {{"-Q", "server x iburst"}, false},
      {{"-f", "/tmp/x.conf"}, true},   // an x in an option's value
      {{"-f/tmp/x.conf", "-d"}, true},
      {{"-u", "-x"}, true},            // "-x" is the user name here
  };
  for (const Case& c : cases) {
    FakeSystem system;
    system.AddProcess("12", "chronyd", c.args);
    std::string line;
    // The arguments, joined with spaces, label any failure.
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(OtherTimeService(system.Roots()), c.counts ? "chronyd" : "");
  }
}

// Only folders named by a number are read, so "self" and "sys" are ignored even with daemon names;
// folder 77 has no comm and is skipped; missing roots give an empty result.
TEST(TimeServiceProbe, OnlyProcessFoldersCountAndUnreadableOnesAreSkipped) {
  FakeSystem system;
  system.AddProcess("self", "chronyd");  // not a process id
  system.AddProcess("sys", "ntpd");
  fs::create_directories(system.Roots().proc + "/77");  // a process that vanished: no comm
  EXPECT_EQ(OtherTimeService(system.Roots()), "");
  EXPECT_EQ(OtherTimeService({"/nonexistent/proc", "/nonexistent/run"}), "");
}

TEST(TimeServiceProbe, TheWarningNamesTheService) {
  EXPECT_NE(OtherTimeServiceWarning("chronyd").find("chronyd"), std::string::npos);
}

}  // namespace
}  // namespace platform
