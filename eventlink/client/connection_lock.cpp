#include "eventlink/client/connection_lock.h"

#include <algorithm>
#include <chrono>

namespace eventlink {

namespace {

// A connection's lock is mostly held for a few microseconds (one event, one packet taken in).
constexpr int kQuickTries = 2000;
constexpr std::chrono::microseconds kLongestPause{50};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void TConnectionLock::WaitAndAcquire() {
  for (int i = 0; i < kQuickTries; ++i) {
    CpuRelax();
    if (TryAcquire()) return;
  }
  // Held longer (a synchronous resend waits with it, a callback may run long): the processor is
  // left to the others, the holder among them, between tries.
  std::chrono::microseconds pause{1};
  while (!TryAcquire()) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace eventlink
