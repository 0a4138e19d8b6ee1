// Outside programs: a copy of a small system program, started detached in a test folder, found
// through /proc by its executable and asked to end.
#include "platform/process_control.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "test_support/temp_folder.h"
#include "test_support/wait.h"

namespace {

// How long another process may take to start or end on a loaded machine.
constexpr int kOutsideProcessMs = 5000;

// A private copy of `sleep`, so that no other process on the machine runs the same file.
class OutsideProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto sleep = std::filesystem::canonical("/bin/sleep");
    program_ = folder_.File("napper");
    std::filesystem::copy_file(sleep, program_);
  }
  void TearDown() override {
    for (pid_t pid = platform::FindProcessOfProgram(program_); pid != 0; pid = platform::FindProcessOfProgram(program_)) {
      ::kill(pid, SIGKILL);
      test_support::WaitUntil([&] { return !platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs);
    }
  }

  test_support::TempFolder folder_{"process-control"};
  std::string program_;
};

// The caller blocks and ignores signals for as long as the object lives, as the window
// programs do with SIGTERM (they take it through their event loop).
class DeafCaller {
 public:
  explicit DeafCaller(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : signals) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &oldMask_);
    for (const int signal : signals) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      struct sigaction old {};
      ::sigaction(signal, &ignore, &old);
      old_.emplace_back(signal, old);
    }
  }
  ~DeafCaller() {
    for (const auto& [signal, old] : old_) ::sigaction(signal, &old, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
  }

 private:
  sigset_t oldMask_{};
  std::vector<std::pair<int, struct sigaction>> old_;
};

// A line of /proc/<pid>/status ("SigBlk", "SigIgn"), its value only.
std::string StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "missing";
}

}  // namespace

TEST_F(OutsideProgram, StartedDetachedItIsFoundAndEndsWhenAsked) {
  EXPECT_EQ(platform::FindProcessOfProgram(program_), 0) << "not started yet";
  const pid_t pid = platform::StartDetached(program_, {"60"}, folder_.Path());
  ASSERT_NE(pid, 0);
  EXPECT_TRUE(test_support::WaitUntil([&] { return platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs));
  EXPECT_EQ(platform::FindProcessOfProgram(program_), pid);
  EXPECT_NE(::getsid(pid), ::getsid(0)) << "a session of its own";
  EXPECT_FALSE(platform::IsProcessOfProgram(pid, "/bin/true")) << "another program's file";

  ASSERT_TRUE(platform::AskProcessToEnd(pid));
  EXPECT_TRUE(test_support::WaitUntil([&] { return !platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs));
  EXPECT_EQ(platform::FindProcessOfProgram(program_), 0);
}

TEST_F(OutsideProgram, StartsWithNoSignalBlockedOrIgnoredWhateverTheCallerDoes) {
  pid_t pid = 0;
  {
    const DeafCaller caller{SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1};
    pid = platform::StartDetached(program_, {"60"}, folder_.Path());
  }
  ASSERT_NE(pid, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs));
  EXPECT_EQ(StatusField(pid, "SigBlk"), "0000000000000000");
  EXPECT_EQ(StatusField(pid, "SigIgn"), "0000000000000000");
  ASSERT_TRUE(platform::AskProcessToEnd(pid));
  EXPECT_TRUE(test_support::WaitUntil([&] { return !platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs))
      << "SIGTERM ends it";
}

TEST_F(OutsideProgram, WhatCannotStartAnswersNoProcess) {
  EXPECT_EQ(platform::StartDetached(folder_.File("no-such-program"), {}, ""), 0);
  EXPECT_EQ(platform::StartDetached(program_, {"60"}, folder_.File("no-such-folder")), 0);
  EXPECT_EQ(platform::FindProcessOfProgram(program_), 0);
  EXPECT_EQ(platform::FindProcessOfProgram(""), 0);
  EXPECT_FALSE(platform::IsProcessOfProgram(0, program_));
  EXPECT_FALSE(platform::AskProcessToEnd(0));
}

TEST(ProgramPaths, SplitIntoFolderAndFileName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  for (const Case& c : {Case{"/usr/bin/app", "/usr/bin", "app"}, Case{"/app", "/", "app"},
                        Case{"app", "", "app"}, Case{"dir/", "dir", ""}}) {
    EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::FileNameOf(c.path), c.name) << c.path;
  }
}
