// The cost of setting the clock through tessaro-clock-step instead of calling clock_settime.
//
// A step through the program is relative: the caller measures offset = target - now just before
// starting it, and the program adds the offset to its own reading of the clock just before
// setting it. The program's start-up time therefore never enters the result; what a step loses
// is the gap between the program's clock_gettime and its clock_settime (the clock runs on
// meanwhile and the new reading is that much behind). The direct absolute call loses the gap
// between the caller's reading of the target and clock_settime in the same way, there filled by
// the local-time conversion.
//
//   BM_ProgramStartDryRun      start, parse, caller check, up to the setting call, exit (wall time
//                              the caller waits; not part of the accuracy)
//   BM_RelativeStepGap         gettime -> settime inside the program's step (counter gap_ns)
//   BM_DirectAbsoluteGap       the direct path's conversion of the local target to a timespec
//                              before clock_settime (counter gap_ns)
#include <benchmark/benchmark.h>

#include <ctime>

#include "clock_step_core.h"
#include "platform/clock.h"
#include "platform/clock_step.h"

namespace {

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

int64_t g_readAt = 0;
int64_t g_setAt = 0;

int ReadAndNote(clockid_t clock, timespec* ts) {
  const int answer = clock_gettime(clock, ts);
  g_readAt = MonotonicNs();
  return answer;
}
int NoteInsteadOfSetting(clockid_t, const timespec*) {
  g_setAt = MonotonicNs();
  return 0;
}

void BM_ProgramStartDryRun(benchmark::State& state) {
  for (auto _ : state) {
    const platform::ClockStepResult result = platform::RunClockStep(TESSARO_CLOCK_STEP_BINARY, 1'250'000'000, true);
    if (result.exitCode != 0) state.SkipWithError("the dry run failed");
  }
}
BENCHMARK(BM_ProgramStartDryRun)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RelativeStepGap(benchmark::State& state) {
  int64_t total = 0;
  for (auto _ : state) {
    ClockStepApply(1'250'000'000, ReadAndNote, NoteInsteadOfSetting);
    total += g_setAt - g_readAt;
  }
  state.counters["gap_ns"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RelativeStepGap);

void BM_DirectAbsoluteGap(benchmark::State& state) {
  const platform::SystemTime target = platform::DateTimeToSystemTime(platform::SystemClock().Now());
  int64_t total = 0;
  for (auto _ : state) {
    const int64_t start = MonotonicNs();
    int64_t unixMs = 0;
    platform::LocalTimeToUnixMs(target, unixMs);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(unixMs / 1000);
    ts.tv_nsec = static_cast<long>((unixMs % 1000) * 1'000'000);
    benchmark::DoNotOptimize(ts);
    total += MonotonicNs() - start;
  }
  state.counters["gap_ns"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DirectAbsoluteGap);

}  // namespace

BENCHMARK_MAIN();
