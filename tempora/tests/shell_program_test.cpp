// The shell as a separate program: what only main() decides (the command line before the
// toolkit sees it, the termination signals, the order of unloading) is seen from outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell_test_helpers.h"
#include "test_support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 20s;  // a loaded machine starts the toolkit slowly
constexpr auto kExitLimit = 10s;
constexpr auto kPollStep = 20ms;

std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const fs::path& file, const std::string& line) {
  for (const auto& l : ReadLines(file)) {
    if (l == line) return true;
  }
  return false;
}

// A copy of the shell in a folder of its own, with chosen modules and extra files next to it.
class ShellProgram : public ::testing::Test {
 protected:
  void Prepare(const std::string& name, const std::vector<std::string>& modules) {
    scratch_.emplace("program-" + name);
    folder_ = scratch_->Path();
    report_ = folder_ / "report.txt";
    fs::copy_file(EnvOr("TEMPORA_PROGRAM", ""), folder_ / "tempora");
    for (const auto& module : modules) fs::copy_file(tempora_test::PluginPath(module), folder_ / (module + ".so"));
  }

  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // The copy is away from the build's lib folder, where EventLink and TesTools are.
    env.push_back("LD_LIBRARY_PATH=" + EnvOr("TEMPORA_LIB_DIR", ""));
    env.push_back("TEMPORA_TEST_MODULE_REPORT=" + report_.string());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<std::string> argv{(folder_ / "tempora").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp, envp;
    for (auto& a : argv) argp.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argp.push_back(nullptr);
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid_, argp[0], nullptr, nullptr, argp.data(), envp.data()), 0);
  }

  // True once the report holds the line; false when the time is up or the shell has ended.
  bool WaitForLine(const std::string& line) {
    for (auto waited = 0ms; waited < kStartLimit; waited += kPollStep) {
      if (HasLine(report_, line)) return true;
      std::this_thread::sleep_for(kPollStep);
    }
    return false;
  }

  // The shell's exit status after SIGTERM; nothing when it did not end in time (it is killed).
  std::optional<int> Terminate() {
    ::kill(pid_, SIGTERM);
    for (auto waited = 0ms; waited < kExitLimit; waited += kPollStep) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(kPollStep);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return std::nullopt;
  }

  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::optional<test_support::TempFolder> scratch_;
  fs::path folder_;
  fs::path report_;
  pid_t pid_ = -1;
};

TEST_F(ShellProgram, AFifoNamedLikeAModuleIsSkippedAndSigtermEndsTheShellInOrder) {
  Prepare("fifo", {"TimeDrvAlpha"});
  ASSERT_EQ(::mkfifo((folder_ / "TimeDrvX.so").c_str(), 0644), 0);
  Start({});
  ASSERT_TRUE(WaitForLine("TimeDrvAlpha init mode=0"));
  const auto status = Terminate();
  ASSERT_TRUE(status.has_value()) << "the shell did not end on SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // The module was released by the close sequence and unloaded while the application existed.
  EXPECT_TRUE(HasLine(report_, "TimeDrvAlpha unload application=yes")) << fs::path(report_).string();
  EXPECT_TRUE(fs::exists(folder_ / "Tempora.log"));
}

// Only the first argument as given counts, even when the toolkit knows it as one of its own.
TEST_F(ShellProgram, TheFirstArgumentIsReadBeforeTheToolkitTakesItsOptions) {
  struct Case {
    std::vector<std::string> args;
    int mode;
  };
  const Case cases[] = {
      {{"-title", "X", "-bar"}, 0},
      {{"-bar", "-title", "X"}, 1},
      {{"-style", "fusion", "-BARNOMENU"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    Prepare("args", {"TimeDrvAlpha"});
    Start(c.args);
    EXPECT_TRUE(WaitForLine("TimeDrvAlpha init mode=" + std::to_string(c.mode)));
    const auto status = Terminate();
    EXPECT_TRUE(status.has_value() && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
}

}  // namespace
