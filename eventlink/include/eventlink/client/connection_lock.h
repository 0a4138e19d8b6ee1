#pragma once
// The lock of one connection: recursive, as the connection's lock has always been, and cheap to
// release. Releasing is one plain store, where a mutex's release is an atomic exchange that first
// waits until every store before it has reached the cache (after an event was built, dozens of
// them, on every event sent). The price is paid by contention only: a thread that finds the lock
// held is not woken when it is released, it tries again, at once for a while and then every few
// tens of microseconds.
#include <atomic>
#include <cstdint>
#include <thread>

namespace eventlink {

class TConnectionLock {
 public:
  TConnectionLock() = default;
  TConnectionLock(const TConnectionLock&) = delete;
  TConnectionLock& operator=(const TConnectionLock&) = delete;

  void lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return;
    }
    if (!TryAcquire()) WaitAndAcquire();
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
  }

  bool try_lock() {
    const std::thread::id me = std::this_thread::get_id();
    if (owner_.load(std::memory_order_relaxed) == me) {
      ++depth_;
      return true;
    }
    if (!TryAcquire()) return false;
    owner_.store(me, std::memory_order_relaxed);
    depth_ = 1;
    return true;
  }

  // Only by the thread that holds it, as for any mutex.
  void unlock() {
    if (--depth_ > 0) return;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    held_.store(false, std::memory_order_release);
  }

 private:
  bool TryAcquire() {
    return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
  }
  void WaitAndAcquire();

  std::atomic<bool> held_{false};
  // Only the holder writes its own id here, so a thread reads its own id only while it holds the
  // lock: that is how a nested lock() knows.
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;  // the holder's
};

}  // namespace eventlink
