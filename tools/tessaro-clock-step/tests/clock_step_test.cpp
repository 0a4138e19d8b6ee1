// The privileged clock-step program: its strict offset syntax, the caller check, the arithmetic of
// the step, and the program itself run in dry-run mode (nothing here ever sets the real clock:
// the setting call is a recorder or the dry run's report).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "clock_step_core.h"
#include "platform/clock_step.h"
#include "test_support/file_text.h"
#include "test_support/temp_folder.h"

namespace {

TEST(ClockStepOffset, ParsesOnlyTheStrictForm) {
  struct Case {
    const char* text;
    bool valid;
    int64_t ns;
  };
  const Case cases[] = {
      {"+1.25", true, 1'250'000'000},
      {"-0.000300", true, -300'000},
      {"0", true, 0},
      {"-0.000000001", true, -1},
      {"3155760000", true, 3'155'760'000'000'000'000},
      {"-3155760000.000000000", true, -3'155'760'000'000'000'000},
      {"3155760000.000000001", false, 0},
      {"9999999999", false, 0},
      {"12345678901", false, 0},
      {"1.1234567891", false, 0},
      {"", false, 0},
      {"+", false, 0},
      {"1.", false, 0},
      {".5", false, 0},
      {"1e3", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"0x10", false, 0},
      {"--1", false, 0},
      {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int64_t ns = 42;
    EXPECT_EQ(ClockStepParseOffset(c.text, &ns) == 0, c.valid);
    if (c.valid) {
      EXPECT_EQ(ns, c.ns);
      // What the clock code sends is what the program reads.
      int64_t back = 0;
      ASSERT_EQ(ClockStepParseOffset(platform::FormatClockStepOffset(ns).c_str(), &back), 0);
      EXPECT_EQ(back, ns);
    }
  }
}

TEST(ClockStepCaller, OnlyRootAndMembersOfTheProgramsGroupMayStep) {
  const gid_t kOperators = 321;
  const gid_t others[] = {100, 27};
  const gid_t withOperators[] = {100, kOperators};
  EXPECT_TRUE(ClockStepCallerAllowed(0, 0, nullptr, 0, kOperators));
  EXPECT_TRUE(ClockStepCallerAllowed(1000, kOperators, nullptr, 0, kOperators));
  EXPECT_TRUE(ClockStepCallerAllowed(1000, 1000, withOperators, 2, kOperators));
  EXPECT_FALSE(ClockStepCallerAllowed(1000, 1000, others, 2, kOperators));
  EXPECT_FALSE(ClockStepCallerAllowed(1000, 1000, nullptr, 0, kOperators));
}

// Stands in for clock_gettime/clock_settime.
timespec g_now;
std::vector<timespec> g_sets;
int FakeGetTime(clockid_t, timespec* ts) {
  *ts = g_now;
  return 0;
}
int RecordSetTime(clockid_t, const timespec* ts) {
  g_sets.push_back(*ts);
  return 0;
}

TEST(ClockStepApply, AddsTheOffsetToTheClockAsReadAndStaysInRange) {
  struct Case {
    const char* what;
    timespec now;
    int64_t offsetNs;
    bool set;
    timespec target;
  };
  const time_t k2026 = 1'780'000'000;
  const Case cases[] = {
      {"forward with carry", {k2026, 900'000'000}, 1'250'000'000, true, {k2026 + 2, 150'000'000}},
      {"back with borrow", {k2026, 100'000'000}, -300'000'000, true, {k2026 - 1, 800'000'000}},
      {"back a whole day", {k2026, 0}, -86'400'000'000'000, true, {k2026 - 86'400, 0}},
      {"a dead battery's 1970 forward", {0, 0}, 1'700'000'000'000'000'000, true, {1'700'000'000, 0}},
      {"before 2000", {k2026, 0}, -1'000'000'000'000'000'000, false, {}},
      {"into 2100", {k2026, 0}, 2'400'000'000'000'000'000, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_now = c.now;
    g_sets.clear();
    errno = 0;
    const int answer = ClockStepApply(c.offsetNs, FakeGetTime, RecordSetTime);
    if (!c.set) {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(errno, ERANGE);
      EXPECT_TRUE(g_sets.empty());
      continue;
    }
    EXPECT_EQ(answer, 0);
    ASSERT_EQ(g_sets.size(), 1u);
    EXPECT_EQ(g_sets[0].tv_sec, c.target.tv_sec);
    EXPECT_EQ(g_sets[0].tv_nsec, c.target.tv_nsec);
  }
}

TEST(ClockStepProgram, AMemberReachesTheSettingCallWithTheOffsetAndBadArgumentsStopBefore) {
  // The build tree's copy belongs to this user's group, so this user is a member.
  const platform::ClockStepResult dry = platform::RunClockStep(TESSARO_CLOCK_STEP_BINARY, -1'250'000'000, true);
  EXPECT_EQ(dry.exitCode, 0) << dry.output;
  EXPECT_NE(dry.output.find("dry run: would step CLOCK_REALTIME by -1.250000000 s"), std::string::npos) << dry.output;

  test_support::TempFolder folder("clock-step");
  const std::string script = folder.File("usage.sh");
  test_support::WriteFileText(script, std::string("#!/bin/sh\n\"") + TESSARO_CLOCK_STEP_BINARY +
                                          "\" \"$@\" 2>&1\n");
  ::chmod(script.c_str(), 0755);
  for (const char* arguments : {"--dry-run 1e3", "--dry-run", "--dry-run 1 2", "--now 1", "--dry-run -- 1"}) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(WEXITSTATUS(std::system((script + " " + arguments + " >/dev/null").c_str())), kClockStepUsage);
  }
  EXPECT_EQ(WEXITSTATUS(std::system((script + " --help >/dev/null").c_str())), 0);
}

// A copy of the program owned by a group the caller may or may not belong to, run as an ordinary
// user: only root can arrange that, so the test needs root.
TEST(ClockStepProgram, ACallerOutsideTheProgramsGroupIsRefusedWithAClearLine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  test_support::TempFolder folder("clock-step");
  ::chmod(folder.Path().c_str(), 0755);
  const std::string copy = folder.File("tessaro-clock-step");
  std::filesystem::copy_file(TESSARO_CLOCK_STEP_BINARY, copy);
  const gid_t kOperators = 54321;  // a group nobody on this machine is in
  ASSERT_EQ(::chown(copy.c_str(), 0, kOperators), 0);
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);  // the mode lets everyone in: the program's own check decides

  struct Case {
    const char* what;
    std::vector<gid_t> groups;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"outside the group", {}, kClockStepRefused, "refused: user 65534 is not a member of group tessaro (gid 54321)"},
      {"member by a supplementary group", {kOperators}, kClockStepOk, "would step CLOCK_REALTIME by +0.500000000 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = folder.File("out.txt");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      if (::setgroups(c.groups.size(), c.groups.data()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(99);
      char* const argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>("--dry-run"),
                            const_cast<char*>("+0.5"), nullptr};
      ::execv(copy.c_str(), argv);
      _exit(98);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string said = test_support::ReadFileText(out);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

// The clock code's side: the offset it hands over and what it makes of the program's answer. A
// stand-in script records its arguments instead of the real program, which would set the clock.
TEST(ClockStepClient, HandsOverTheOffsetToTheTargetAndMapsTheAnswer) {
  test_support::TempFolder folder("clock-step");
  const std::string args = folder.File("args.txt");
  struct Case {
    const char* what;
    int exitCode;
    bool stepped;
    int error;
  };
  const Case cases[] = {
      {"stepped", 0, true, 0},
      {"refused", kClockStepRefused, false, EPERM},
      {"the program lacks its capability", kClockStepNoRight, false, EPERM},
      {"the system said no", kClockStepFailed, false, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string script = folder.File(std::string("step-") + std::to_string(c.exitCode) + ".sh");
    test_support::WriteFileText(script, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + args +
                                            "'\nexit " + std::to_string(c.exitCode) + "\n");
    ::chmod(script.c_str(), 0755);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t target = (static_cast<int64_t>(now.tv_sec) + 3600) * 1'000'000'000 + now.tv_nsec;
    errno = 0;
    EXPECT_EQ(platform::StepClockTo(target, script), c.stepped);
    if (!c.stepped) {
      EXPECT_EQ(errno, c.error);
    }
    const std::string recorded = test_support::ReadFileText(args);
    int count = 0;
    double offset = 0;
    char word[64] = {};
    ASSERT_EQ(std::sscanf(recorded.c_str(), "%d %63s", &count, word), 2) << recorded;
    EXPECT_EQ(count, 1);
    offset = std::strtod(word, nullptr);
    EXPECT_NEAR(offset, 3600.0, 60.0) << word;  // an hour ahead, less the moments in between
    EXPECT_EQ(word[0], '+');
  }
  errno = 0;
  EXPECT_FALSE(platform::StepClockTo(0, folder.File("missing")));
  EXPECT_EQ(errno, EPERM);
}

}  // namespace
