/* tessaro-clock-step [--dry-run] OFFSET
 *
 * Steps CLOCK_REALTIME by OFFSET seconds ("+1.25", "-0.000300"). Installed in the private
 * program folder, root:tessaro 0750 with the file capability cap_sys_time+ep: the window
 * programs and the shell's modules, which load plug-ins and read their environment, carry no
 * capability and call this program instead. It does one checked thing: it uses no environment,
 * loads nothing, checks the caller's real ids itself (the file mode already keeps others out) and
 * refuses anything but the one argument form. --dry-run does everything up to the setting call and
 * says what it would set. */
#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "clock_step_core.h"

#define kProgramName "tessaro-clock-step"
#define kOperatorGroup "tessaro"
/* More supplementary groups than the kernel allows (NGROUPS_MAX is 65536) are never needed:
 * a caller with more than this many is checked by its primary group only. */
#define kMaxGroups 1024

static int64_t dryRunOffsetNs;

/* A program with a file capability started with stdin, stdout or stderr closed would write its
 * messages into whatever file it opens next under that number. */
static void KeepStandardDescriptorsOpen(void) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      if (open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) _exit(kClockStepFailed);
    }
  }
}

static int Usage(FILE* out, int code) {
  fprintf(out,
          "Usage: " kProgramName " [--dry-run] OFFSET\n"
          "Steps the system clock (CLOCK_REALTIME) by OFFSET seconds, e.g. +1.25 or -0.000300\n"
          "(at most %lld s either way; the result must lie in the years 2000 to 2099).\n"
          "Only root and members of group " kOperatorGroup " may run it.\n"
          "--dry-run: check everything and print the step instead of setting the clock.\n"
          "Exit codes: 0 set, 2 usage error, 3 refused, 4 the system did not set the clock,\n"
          "5 this program lacks CAP_SYS_TIME.\n",
          (long long)kClockStepMaxSeconds);
  return code;
}

static int HoldsTimeCapability(void) {
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
  memset(data, 0, sizeof data);
  if (syscall(SYS_capget, &header, data) != 0) return 0;
  return (data[CAP_TO_INDEX(CAP_SYS_TIME)].effective & CAP_TO_MASK(CAP_SYS_TIME)) != 0;
}

static int DryRunSetTime(clockid_t clock, const struct timespec* target) {
  (void)clock;
  char offset[32];
  ClockStepFormatOffset(dryRunOffsetNs, offset, sizeof offset);
  printf(kProgramName ": dry run: would step CLOCK_REALTIME by %s s to %lld.%09ld (CAP_SYS_TIME effective: %s)\n",
         offset, (long long)target->tv_sec, target->tv_nsec, HoldsTimeCapability() ? "yes" : "no");
  return 0;
}

/* The group that may step the clock is the group of this program file: the package makes it
 * tessaro, and a local dpkg-statoverride that names another group moves the right with it. */
static int CheckCaller(void) {
  struct stat self;
  if (stat("/proc/self/exe", &self) != 0) {
    fprintf(stderr, kProgramName ": refused: cannot read its own program file: %s\n", strerror(errno));
    return 0;
  }
  gid_t groups[kMaxGroups];
  int count = getgroups(kMaxGroups, groups);
  if (count < 0) count = 0;
  if (ClockStepCallerAllowed(getuid(), getgid(), groups, count, self.st_gid)) return 1;
  fprintf(stderr,
          kProgramName ": refused: user %u is not a member of group " kOperatorGroup
          " (gid %u), whose members may set the clock; an administrator adds operators with"
          " 'usermod -aG " kOperatorGroup " USER'\n",
          (unsigned)getuid(), (unsigned)self.st_gid);
  return 0;
}

int main(int argc, char** argv) {
  KeepStandardDescriptorsOpen();
  /* Whatever else the caller left open stays out of reach: nothing here needs it. */
  syscall(SYS_close_range, 3u, ~0u, 0u);
  clearenv();

  int dryRun = 0;
  int next = 1;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) return Usage(stdout, kClockStepOk);
  if (argc == 3 && strcmp(argv[1], "--dry-run") == 0) {
    dryRun = 1;
    next = 2;
  }
  if (argc != next + 1) return Usage(stderr, kClockStepUsage);
  int64_t offsetNs = 0;
  if (ClockStepParseOffset(argv[next], &offsetNs) != 0) {
    fprintf(stderr, kProgramName ": not an offset in seconds within +-%lld: '%s'\n", (long long)kClockStepMaxSeconds,
            argv[next]);
    return kClockStepUsage;
  }
  if (!CheckCaller()) return kClockStepRefused;

  dryRunOffsetNs = offsetNs;
  if ((dryRun ? ClockStepApply(offsetNs, clock_gettime, DryRunSetTime) : ClockStepApplyToSystemClock(offsetNs)) != 0) {
    const int error = errno;
    if (error == ERANGE) {
      fprintf(stderr, kProgramName ": the clock would leave the years 2000 to 2099: not set\n");
    } else if (error == EPERM) {
      fprintf(stderr, kProgramName ": the system did not set the clock: this program lacks CAP_SYS_TIME"
                      " (setcap cap_sys_time+ep on it; not possible in a container without that capability)\n");
      return kClockStepNoRight;
    } else {
      fprintf(stderr, kProgramName ": the system did not set the clock: %s\n", strerror(error));
    }
    return kClockStepFailed;
  }
  return kClockStepOk;
}
