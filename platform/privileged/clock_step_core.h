/* The one privileged operation of the installation: step CLOCK_REALTIME by a relative offset.
 * Part of the platform layer (the only code that sets the clock), yet plain C with no library
 * beyond libc, so that the program carrying CAP_SYS_TIME (tools/tessaro-clock-step) loads nothing
 * that its caller could choose. Everything here is pure except ClockStepApplyToSystemClock; the
 * program and its tests share it. */
#ifndef TESSARO_CLOCK_STEP_CORE_H
#define TESSARO_CLOCK_STEP_CORE_H

#include <stdint.h>
#include <sys/types.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Exit codes of tessaro-clock-step. */
enum {
  kClockStepOk = 0,
  kClockStepUsage = 2,    /* the command line does not parse or the offset is out of bounds */
  kClockStepRefused = 3,  /* the caller is neither root nor a member of the program file's group */
  kClockStepFailed = 4,   /* the kernel refused the setting for another reason (errno in the message) */
  kClockStepNoRight = 5   /* the kernel refused for lack of CAP_SYS_TIME: the file capability is missing */
};

/* The largest step either way: 100 years of 365.25 days, more than a dead real-time clock
 * battery ever needs and far inside int64 nanoseconds. */
#define kClockStepMaxSeconds INT64_C(3155760000)
/* The clock is never stepped outside [2000-01-01, 2100-01-01) UTC: the programs' own date
 * range, and a wrong sign or a unit error shows up as a refusal instead of a lost century. */
#define kClockStepEarliestUnix INT64_C(946684800)
#define kClockStepLatestUnix INT64_C(4102444800)

/* Parses "[+|-]SECONDS[.FRACTION]": 1 to 10 digits of seconds, 1 to 9 of fraction, nothing
 * else (no blanks, no exponent, no locale). 0 and *offsetNs set on success, -1 otherwise
 * (also when the magnitude exceeds kClockStepMaxSeconds). */
int ClockStepParseOffset(const char* text, int64_t* offsetNs);

/* Formats an offset as "+1.250000000" into buf (at least 24 bytes). */
void ClockStepFormatOffset(int64_t offsetNs, char* buf, size_t size);

/* Whether a caller with these real ids may step the clock: root, or a member (primary or
 * supplementary) of `allowedGroup`. */
int ClockStepCallerAllowed(uid_t realUid, gid_t realGid, const gid_t* groups, int groupCount, gid_t allowedGroup);

/* now + offset, checked against the range above. 0 and *target on success, -1 when out of range. */
int ClockStepTarget(const struct timespec* now, int64_t offsetNs, struct timespec* target);

/* Reads CLOCK_REALTIME with `gettime`, adds the offset and hands the result to `settime`;
 * reading and setting follow each other directly so the step loses nothing but the gap between
 * the two calls. Answers what `settime` answers (errno from it), -1 with errno ERANGE when the
 * result would leave the allowed range. */
typedef int (*ClockStepGetTime)(clockid_t, struct timespec*);
typedef int (*ClockStepSetTime)(clockid_t, const struct timespec*);
int ClockStepApply(int64_t offsetNs, ClockStepGetTime gettime, ClockStepSetTime settime);

/* ClockStepApply on the system's real clock (clock_gettime, clock_settime). */
int ClockStepApplyToSystemClock(int64_t offsetNs);

#ifdef __cplusplus
}
#endif

#endif
