#include "platform/clock_step.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "platform/user_files.h"

#ifndef TESSARO_CLOCK_STEP_PROGRAM
#define TESSARO_CLOCK_STEP_PROGRAM "/usr/lib/tessaro/tessaro-clock-step"
#endif

namespace platform {
namespace {

constexpr int64_t kNsPerSecond = 1'000'000'000;
constexpr const char* kProgramName = "tessaro-clock-step";
// The program's exit codes (tools/tessaro-clock-step/clock_step.h) that mean "no right": the caller
// is outside the group, or the program itself lacks its capability.
constexpr int kRefusedExitCode = 3;
constexpr int kNoRightExitCode = 5;

int64_t RealtimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string ClockStepProgram() {
  if (::access(TESSARO_CLOCK_STEP_PROGRAM, F_OK) == 0) return TESSARO_CLOCK_STEP_PROGRAM;
  return ProgramFolder() + "/" + kProgramName;
}

std::string FormatClockStepOffset(int64_t offsetNs) {
  const uint64_t magnitude = offsetNs < 0 ? 0 - static_cast<uint64_t>(offsetNs) : static_cast<uint64_t>(offsetNs);
  char text[48];
  std::snprintf(text, sizeof text, "%c%" PRIu64 ".%09" PRIu64, offsetNs < 0 ? '-' : '+', magnitude / kNsPerSecond,
                magnitude % kNsPerSecond);
  return text;
}

ClockStepResult RunClockStep(const std::string& program, int64_t offsetNs, bool dryRun) {
  ClockStepResult result;
  int out[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  const std::string offset = FormatClockStepOffset(offsetNs);
  std::string dryRunWord = "--dry-run";
  std::string programCopy = program;
  char* argv[4] = {programCopy.data(), nullptr, nullptr, nullptr};
  int next = 1;
  if (dryRun) argv[next++] = dryRunWord.data();
  std::string offsetCopy = offset;
  argv[next] = offsetCopy.data();
  char* envp[] = {nullptr};  // the program ignores its environment anyway: give it none

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  CloseIfOpen(out[1]);
  if (spawned != 0) {
    CloseIfOpen(out[0]);
    errno = spawned;
    return result;
  }
  char buf[512];
  while (true) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(buf, static_cast<size_t>(n));
  }
  CloseIfOpen(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool StepClockTo(int64_t targetUnixNs, const std::string& program) {
  // Measured as late as possible: the program adds the offset to its own reading of the clock.
  const int64_t offsetNs = targetUnixNs - RealtimeNs();
  const ClockStepResult result = RunClockStep(program, offsetNs);
  if (result.exitCode == 0) return true;
  // Not started (missing, no execute right: not in the group) or refused by the program itself.
  const bool noRight = result.exitCode == -1 || result.exitCode == kRefusedExitCode || result.exitCode == kNoRightExitCode;
  errno = noRight ? EPERM : EIO;
  return false;
}

}  // namespace platform
