// The product's COM server and the database server as outside programs: a stand-in program
// built with the tests plays the server.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TesTools.h"
#include "platform/registry.h"
#include "test_support/scoped_registry_folder.h"
#include "test_support/wait.h"
#include "platform/process_control.h"

namespace {

// The key under HKEY_CLASSES_ROOT whose default value names the COM server's program. Register
// writes it, and the library reads it to find, start and restart that server.
constexpr const char* kRegistration = "CLSID\\{0CE9F202-9CD2-11D3-824E-008048C729A0}\\LocalServer32";

// How long another process may take to start or end.
constexpr int kOutsideProcessMs = 5000;

// Each test gets a private registry folder (folder_) and the program that TESTOOLS_FAKE_SERVER
// names. TearDown ends every copy of that program still running, so one test's servers never reach
// the next.
class OutsideServer : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* program = std::getenv("TESTOOLS_FAKE_SERVER");
    ASSERT_NE(program, nullptr) << "TESTOOLS_FAKE_SERVER names the stand-in server";
    program_ = program;
  }
  void TearDown() override {
    // Ends whatever copy of the stand-in this test left running.
    for (pid_t pid = platform::FindProcessOfProgram(program_); pid != 0; pid = platform::FindProcessOfProgram(program_)) {
      ::kill(pid, SIGKILL);
      // Each kill is waited out before the next search, so the loop does not find the same dying
      // process again.
      test_support::WaitUntil([&] { return !platform::IsProcessOfProgram(pid, program_); }, kOutsideProcessMs);
    }
  }
  // The value is stored exactly as given, quotes included, and GetTessaroComServerFileName hands
  // it back unchanged.
  void Register(const std::string& path) {
    platform::Registry registry(platform::HKEY_CLASSES_ROOT);
    ASSERT_TRUE(registry.OpenKey(kRegistration, true));
    registry.WriteString("", path);
  }

  test_support::ScopedRegistryFolder folder_;
  std::string program_;
};

}  // namespace

TEST_F(OutsideServer, RestartEndsTheRunningServerAndStartsANewOne) {
  std::string path = "unchanged";
  GetTessaroComServerFileName(path);
  EXPECT_EQ(path, "unchanged") << "not registered";
  EXPECT_EQ(IsTessaroComServerRunning(), 0);
  // Without a registration there is no program to start, so the restart answers false.
  EXPECT_FALSE(RestartTessaroComServer());

  Register("\"" + program_ + "\"");
  GetTessaroComServerFileName(path);
  EXPECT_EQ(path, "\"" + program_ + "\"");
  EXPECT_EQ(IsTessaroComServerRunning(), 0);
  ASSERT_TRUE(RestartTessaroComServer()) << "a server that does not run is just started";
  ASSERT_TRUE(test_support::WaitUntil([] { return IsTessaroComServerRunning() != 0; }, kOutsideProcessMs));
  // IsTessaroComServerRunning answers the server's process id, or 0 when none runs, so it serves
  // as the pid here.
  const pid_t first = IsTessaroComServerRunning();

  ASSERT_TRUE(RestartTessaroComServer());
  // This is checked without a wait, so RestartTessaroComServer must return only after the old
  // process has ended.
  EXPECT_FALSE(platform::IsProcessOfProgram(first, program_)) << "the old server has ended";
  ASSERT_TRUE(test_support::WaitUntil([] { return IsTessaroComServerRunning() != 0; }, kOutsideProcessMs));
  const pid_t second = IsTessaroComServerRunning();
  EXPECT_NE(second, first);
  EXPECT_NE(::getpgid(second), ::getpgid(0)) << "started detached, in a session of its own";
}

TEST_F(OutsideServer, AServerThatCannotStartIsReported) {
  Register(folder_.Path() + "/no-such-server");
  EXPECT_FALSE(RestartTessaroComServer());
  // StartDetached answers 0 for a program that does not exist, and the next line shows the same
  // for a working folder that does not exist.
  EXPECT_EQ(platform::StartDetached(folder_.Path() + "/no-such-server", {}, ""), 0);
  EXPECT_EQ(platform::StartDetached(program_, {}, folder_.Path() + "/no-such-folder"), 0);
}

TEST_F(OutsideServer, DatabaseServerIsTheConfiguredProgram) {
  EXPECT_FALSE(IsIBServerRunning());
  EXPECT_FALSE(StartIbServer()) << "not installed";

  // The stand-in, copied under the database server's program name into its folder.
  const std::string folder = folder_.Path() + "/db";
  std::filesystem::create_directory(folder);
  // The database server is looked for as a program named ibserver, in the folder that the
  // ServerDirectory value names.
  const std::string program = folder + "/ibserver";
  std::filesystem::copy_file(program_, program);
  {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(registry.OpenKey("Software\\Borland\\InterBase\\CurrentVersion", true));
    registry.WriteString("ServerDirectory", folder);  // without the trailing separator
  }
  EXPECT_FALSE(IsIBServerRunning());
  ASSERT_TRUE(StartIbServer());
  EXPECT_TRUE(test_support::WaitUntil([] { return IsIBServerRunning(); }, kOutsideProcessMs));
  // That process is sent SIGTERM below, so IsIBServerRunning can be seen turning false once it
  // ends.
  const pid_t pid = platform::FindProcessOfProgram(program);
  ASSERT_NE(pid, 0);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(test_support::WaitUntil([&] { return !IsIBServerRunning(); }, kOutsideProcessMs));
}

// The window exports in a program that has no Qt application: nothing is shown and nothing
// crashes; each answers its "not done" value.
TEST_F(OutsideServer, WindowExportsWithoutAQtApplicationShowNothing) {
  // The program is quoted so that a path with blanks stays one word. Given the argument
  // headless-windows, it prints one line of the window exports' answers.
  const std::string command = "'" + program_ + "' headless-windows";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(::pclose(pipe), 0);
  ASSERT_TRUE(read);
  // Besides a zero exit status, the line must match exactly, its newline included.
  EXPECT_STREQ(line, "0 0 unchanged 0\n");
}
