#pragma once
// The lock of one connection: recursive, as the connection's lock has always been, and cheap
// for the thread that uses it all the time. A connection lives on the thread that made it and
// nearly every call that takes its lock comes from there (an event sent, a packet taken in), so
// the lock favours the thread that constructs it: that thread takes and releases it with plain
// stores and no atomic exchange (which would first wait until every store before it had reached
// the cache: after an event was built, dozens, on every event sent). The first time another
// thread takes it, the favour ends for good, through a barrier on every thread of the process;
// from then on every thread takes it with one atomic exchange. Where the kernel has no such
// barrier (and under ThreadSanitizer, which cannot see it) no thread is favoured.
//
// Releasing is a plain store in either case, so a thread that finds the lock held is not woken
// when it is released: it tries again, at once for a while and then every few tens of
// microseconds.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace eventlink {

class TConnectionLock {
 public:
  TConnectionLock();
  TConnectionLock(const TConnectionLock&) = delete;
  TConnectionLock& operator=(const TConnectionLock&) = delete;

  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    if (me == favoured_ && EnterFavoured()) {
      byFavour_ = true;
    } else {
      LockShared();
      byFavour_ = false;
    }
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  bool try_lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    if (me == favoured_ && EnterFavoured()) {
      byFavour_ = true;
    } else {
      if (!TryLockShared()) return false;
      byFavour_ = false;
    }
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  // Only by the thread that holds it, as for any mutex.
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    if (byFavour_)
      favouredIn_.store(false, std::memory_order_release);
    else
      held_.store(false, std::memory_order_release);
  }

  // Whether the constructing thread still takes the lock without an atomic exchange.
  bool Favouring() const { return favour_.load(std::memory_order_relaxed) == kFavour; }

 private:
  enum : uint8_t { kFavour, kEnding, kEnded };

  // The favoured thread's way in: say it is inside, then look whether the favour still holds.
  // Another thread ends the favour by saying so and then running the process barrier before it
  // looks whether the favoured thread is inside, so one of the two sees the other.
  bool EnterFavoured() {
    favouredIn_.store(true, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the barrier orders the processor
    if (favour_.load(std::memory_order_relaxed) == kFavour) return true;
    favouredIn_.store(false, std::memory_order_release);
    return false;
  }
  bool TryExchange() {
    return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
  }
  void LockShared();
  bool TryLockShared();
  void EndFavour();

  std::thread::id favoured_;
  std::atomic<uint8_t> favour_{kEnded};
  std::atomic<bool> favouredIn_{false};  // written by the favoured thread only
  std::atomic<bool> held_{false};        // the lock of everyone else (and of all once the favour ended)
  std::mutex ending_;                    // one thread ends the favour, the others wait for it
  // Only the holder writes its own id here, so a thread reads its own id only while it holds the
  // lock: that is how a nested lock() knows.
  std::atomic<std::thread::id> owner_{};
  static_assert(std::atomic<std::thread::id>::is_always_lock_free);
  uint32_t depth_ = 0;     // the holder's
  bool byFavour_ = false;  // the holder's: which of the two it holds
};

}  // namespace eventlink
