// The real shell loads the real module, which takes its receiver (nmea-sim) through the
// registry's COM mapping and corrects the shell's simulated clock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gnss_test_support.h"
#include "test_support/file_text.h"
#include "test_support/wait.h"

extern char** environ;

namespace {

std::string BinFolder() {
  const char* bin = std::getenv("TESSARO_BIN");
  return bin ? bin : "";
}

// Starts a program with stdout and stderr to `output`; the child's environment is ours plus `env`.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& output, const std::vector<std::string>& env,
            const std::filesystem::path& cwd = {}) {
  std::vector<std::string> envText;
  auto overridden = [&](const std::string& entry) {
    for (const auto& e : env)
      if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) envText.emplace_back(*e);
  for (const auto& e : env) envText.push_back(e);
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envText) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Asks the process to end, then waits for it (bounded); answers its exit status or -1.
int Stop(pid_t pid, int signal = SIGTERM) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}


}  // namespace

TEST(ShellWithModule, LoadsTheModuleWhichCorrectsTheClockFromTheSimulator) {
  const std::string bin = BinFolder();
  ASSERT_FALSE(bin.empty());
  gnss_test::ScratchFolders scratch;
  const auto folder = scratch.New("shell");
  std::filesystem::create_directories(folder / "bin");
  for (const char* file : {"tempora", "TimeDrvGnss.so"})
    std::filesystem::copy_file(std::filesystem::path(bin) / file, folder / "bin" / file);
  std::filesystem::create_directory_symlink(std::filesystem::path(bin) / ".." / "lib", folder / "lib");

  const auto link = folder / "gps";
  const pid_t sim = Spawn({bin + "/nmea-sim", "--baud", "115200", "--link", link.string(), "--seconds", "30"},
                          (folder / "sim.out").string(), {});
  ASSERT_GT(sim, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return std::filesystem::exists(link); }, 5000));
  const std::string setCom = bin + "/tessaro-reg set 'HKLM\\Software\\Korvex\\SerialPorts' COM5 '" + link.string() + "'";
  ASSERT_EQ(std::system(setCom.c_str()), 0);
  gnss_test::WriteIni(folder / "bin" / "Tempora.ini",
                      "[TimeDrvGnss]\nPort=COM5\nBaudRate=115200\nbAutoStart=1\nbSynchroMode=1\nTimeDiscret=2\n");

  // The shell's clock runs 7 s ahead of the receiver.
  const pid_t shell = Spawn({(folder / "bin" / "tempora").string()}, (folder / "tempora.out").string(),
                            {"TESSARO_CLOCK=simulated:7", "QT_QPA_PLATFORM=offscreen"}, folder / "bin");
  ASSERT_GT(shell, 0);
  const bool corrected = test_support::WaitUntil([&] { return gnss_test::JournalLines(folder / "bin").size() >= 2; }, 15000);
  const int shellStatus = Stop(shell);
  Stop(sim);
  ASSERT_TRUE(corrected) << "journal lines: " << gnss_test::JournalLines(folder / "bin").size();
  EXPECT_TRUE(WIFEXITED(shellStatus) && WEXITSTATUS(shellStatus) == 0)
      << shellStatus << "; the shell wrote:\n" << test_support::ReadFileText((folder / "tempora.out").string());

  const auto lines = gnss_test::JournalLines(folder / "bin");
  auto correctionMs = [](const std::string& line) {
    std::vector<std::string> parts;
    for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 2) {
      next = line.find("; ", at);
      parts.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
    }
    return parts.size() > 3 ? std::stod(parts[3]) : 1e9;
  };
  EXPECT_NE(lines[0].find("установлено"), std::string::npos) << lines[0];
  // 7 s, plus the RMC's 100 ms after its second, plus its time on the line.
  EXPECT_GT(correctionMs(lines[0]), 7000) << lines[0];
  EXPECT_LT(correctionMs(lines[0]), 7400) << lines[0];
  EXPECT_LT(std::abs(correctionMs(lines[1])), 400) << lines[1];  // the clock stays corrected
}
