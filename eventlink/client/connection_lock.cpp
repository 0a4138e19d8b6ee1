#include "eventlink/client/connection_lock.h"

#include <algorithm>
#include <chrono>

#include "platform/process_barrier.h"

namespace eventlink {

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kMayFavour = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kMayFavour = false;
#else
constexpr bool kMayFavour = true;
#endif
#else
constexpr bool kMayFavour = true;
#endif

// A connection's lock is mostly held for a few microseconds (one event, one packet taken in).
constexpr int kQuickTries = 2000;
constexpr std::chrono::microseconds kLongestPause{50};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Calls `ready` until it answers true: at once for a while, then with growing pauses that leave
// the processor to the others, the holder among them (a synchronous resend waits with the lock
// held, a callback may run long).
template <typename Ready>
void WaitUntil(Ready&& ready) {
  for (int i = 0; i < kQuickTries; ++i) {
    if (ready()) return;
    CpuRelax();
  }
  std::chrono::microseconds pause{1};
  while (!ready()) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace

TConnectionLock::TConnectionLock() {
  if (kMayFavour && platform::ProcessBarrierAvailable()) {
    favoured_ = std::this_thread::get_id();
    favour_.store(kFavour, std::memory_order_relaxed);
  }
}

void TConnectionLock::EndFavour() {
  if (favour_.load(std::memory_order_acquire) == kEnded) return;
  std::lock_guard ending(ending_);
  if (favour_.load(std::memory_order_relaxed) == kEnded) return;
  favour_.store(kEnding, std::memory_order_relaxed);
  // From here on the favoured thread sees the favour gone when it next comes, or this thread
  // sees it inside.
  platform::ProcessBarrier();
  favour_.store(kEnded, std::memory_order_release);
}

void TConnectionLock::LockShared() {
  EndFavour();
  WaitUntil([&] { return TryExchange(); });
  // The favoured thread may still be inside from before the favour ended (never again after).
  WaitUntil([&] { return !favouredIn_.load(std::memory_order_acquire); });
}

bool TConnectionLock::TryLockShared() {
  EndFavour();
  if (!TryExchange()) return false;
  if (!favouredIn_.load(std::memory_order_acquire)) return true;
  held_.store(false, std::memory_order_release);
  return false;
}

}  // namespace eventlink
