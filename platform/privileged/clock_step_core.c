/* Parsing, the caller check and the step itself; see clock_step.h. */
#include "clock_step_core.h"

#include <errno.h>
#include <stdio.h>

/* Kept equal to the header's value so that seconds and nanoseconds convert the same way in every
   function below. */
static const int64_t kNsPerSecond = INT64_C(1000000000);

int ClockStepParseOffset(const char* text, int64_t* offsetNs) {
  if (text == NULL || offsetNs == NULL) return -1;
  int negative = 0;
  /* The sign is optional, and the pointer moves past it either way. */
  if (*text == '+' || *text == '-') negative = (*text++ == '-');
  int64_t seconds = 0;
  int digits = 0;
  while (*text >= '0' && *text <= '9') {
    /* Ten digits keep seconds below 10^10, so seconds * 10 can never overflow int64 before the
       bound check further down. */
    if (++digits > 10) return -1;
    seconds = seconds * 10 + (*text++ - '0');
  }
  if (digits == 0) return -1;
  int64_t fraction = 0;
  if (*text == '.') {
    ++text;
    int fractionDigits = 0;
    while (*text >= '0' && *text <= '9') {
      if (++fractionDigits > 9) return -1;
      fraction = fraction * 10 + (*text++ - '0');
    }
    if (fractionDigits == 0) return -1;
    /* Scales the fraction to nanoseconds: in "1.25" the two fraction digits 25 become 250000000. */
    for (; fractionDigits < 9; ++fractionDigits) fraction *= 10;
  }
  if (*text != '\0') return -1;
  /* Exactly the maximum is allowed only with no fraction, so the magnitude never exceeds
     kClockStepMaxSeconds seconds. */
  if (seconds > kClockStepMaxSeconds || (seconds == kClockStepMaxSeconds && fraction != 0)) return -1;
  const int64_t magnitude = seconds * kNsPerSecond + fraction;
  *offsetNs = negative ? -magnitude : magnitude;
  return 0;
}

void ClockStepFormatOffset(int64_t offsetNs, char* buf, size_t size) {
  const char sign = offsetNs < 0 ? '-' : '+';
  /* Negating in unsigned arithmetic gives INT64_MIN its magnitude without signed overflow. */
  const uint64_t magnitude = offsetNs < 0 ? (uint64_t)0 - (uint64_t)offsetNs : (uint64_t)offsetNs;
  snprintf(buf, size, "%c%llu.%09llu", sign, (unsigned long long)(magnitude / (uint64_t)kNsPerSecond),
           (unsigned long long)(magnitude % (uint64_t)kNsPerSecond));
}

int ClockStepCallerAllowed(uid_t realUid, gid_t realGid, const gid_t* groups, int groupCount, gid_t allowedGroup) {
  /* Root passes whatever its groups are. */
  if (realUid == 0) return 1;
  if (realGid == allowedGroup) return 1;
  for (int i = 0; i < groupCount; ++i) {
    if (groups[i] == allowedGroup) return 1;
  }
  return 0;
}

int ClockStepTarget(const struct timespec* now, int64_t offsetNs, struct timespec* target) {
  if (now->tv_nsec < 0 || now->tv_nsec >= kNsPerSecond) return -1;
  int64_t seconds = (int64_t)now->tv_sec + offsetNs / kNsPerSecond;
  /* C division truncates toward zero, so a negative offset leaves a negative remainder. For
     example, now 100.2 s with offset -0.5 s gives 100 s and -300000000 ns, which is normalised to
     99 s and 700000000 ns. */
  int64_t nanoseconds = (int64_t)now->tv_nsec + offsetNs % kNsPerSecond;
  if (nanoseconds < 0) {
    nanoseconds += kNsPerSecond;
    --seconds;
  } else if (nanoseconds >= kNsPerSecond) {
    nanoseconds -= kNsPerSecond;
    ++seconds;
  }
  if (seconds < kClockStepEarliestUnix || seconds >= kClockStepLatestUnix) return -1;
  target->tv_sec = (time_t)seconds;
  target->tv_nsec = (long)nanoseconds;
  return 0;
}

int ClockStepApply(int64_t offsetNs, ClockStepGetTime gettime, ClockStepSetTime settime) {
  struct timespec now;
  struct timespec target;
  if (gettime(CLOCK_REALTIME, &now) != 0) return -1;
  if (ClockStepTarget(&now, offsetNs, &target) != 0) {
    /* ERANGE marks the range refusal, so the caller can tell it apart from a failing settime. */
    errno = ERANGE;
    return -1;
  }
  return settime(CLOCK_REALTIME, &target);
}

int ClockStepApplyToSystemClock(int64_t offsetNs) { return ClockStepApply(offsetNs, clock_gettime, clock_settime); }
