#pragma once
// Stepping the real clock without holding CAP_SYS_TIME: through the installation's one privileged
// program, tessaro-clock-step (root:tessaro 0750, cap_sys_time+ep), which moves CLOCK_REALTIME
// by a relative offset. A relative step keeps the accuracy whatever the program's start-up takes:
// the offset is measured here just before the start and applied there just after reading the
// clock again. SystemClock uses this when its own clock_settime is refused with EPERM.
// Blocking: starts the program and waits for it (a few milliseconds).
#include <cstdint>
#include <string>

namespace platform {

// The program's path: the installed one (<libdir>/tessaro/tessaro-clock-step) when present, else
// the one beside the running program (the build tree).
std::string ClockStepProgram();

// "+1.250000000": the offset as the program takes it.
std::string FormatClockStepOffset(int64_t offsetNs);

struct ClockStepResult {
  int exitCode = -1;   // the program's exit code (0 stepped); -1 when it could not be started
  std::string output;  // what it wrote to stdout (a dry run's report); its stderr goes to ours
};

// Runs `program` [--dry-run] OFFSET with an empty environment and waits for it.
ClockStepResult RunClockStep(const std::string& program, int64_t offsetNs, bool dryRun = false);

// Steps the real clock so that it reads `targetUnixNs` now. True when stepped; false with errno
// EPERM when the program refused this user, is missing or lacks its capability, EIO for any other
// failure.
bool StepClockTo(int64_t targetUnixNs, const std::string& program = ClockStepProgram());

}  // namespace platform
