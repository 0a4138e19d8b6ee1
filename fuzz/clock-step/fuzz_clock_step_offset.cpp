// Any bytes as the offset argument: the parser accepts only values within the bound, what it
// accepts formats back to the same value, and the step computed from it either stays in the
// allowed years or is refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock_step_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // a C string ends at its first NUL
  int64_t offsetNs = 0;
  if (ClockStepParseOffset(text.c_str(), &offsetNs) != 0) return 0;
  const int64_t limit = kClockStepMaxSeconds * INT64_C(1000000000);
  if (offsetNs > limit || offsetNs < -limit) std::abort();
  char formatted[48];
  ClockStepFormatOffset(offsetNs, formatted, sizeof formatted);
  int64_t again = 0;
  if (ClockStepParseOffset(formatted, &again) != 0 || again != offsetNs) std::abort();
  const timespec now{1'780'000'000, 999'999'999};
  timespec target{};
  if (ClockStepTarget(&now, offsetNs, &target) == 0) {
    if (target.tv_sec < kClockStepEarliestUnix || target.tv_sec >= kClockStepLatestUnix) std::abort();
    if (target.tv_nsec < 0 || target.tv_nsec >= 1'000'000'000) std::abort();
  }
  return 0;
}
