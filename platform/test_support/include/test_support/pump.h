#pragma once
// Serving the calling thread's message queue from a test: until a condition holds, or for a
// while. Every wait is bounded, so a test that fails stops by itself.
#include <chrono>
#include <functional>

#include "platform/message_queue.h"

namespace test_support {

// Pumps in slices of a few milliseconds until `done` or `timeoutMs` by the clock (however long
// `done` itself takes); answers whether `done` held. `done` is asked between slices only, so an
// expensive check does not run after every message, and once it has answered true it is not
// asked again, so it may consume what it found.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  constexpr int kSliceMs = 5;
  auto& queue = platform::MessageQueue::ForCurrentThread();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    queue.PumpUntil([] { return false; }, kSliceMs);
  }
  return true;
}

// Serves the queue for `ms` milliseconds whatever happens.
inline void PumpFor(int ms) {
  platform::MessageQueue::ForCurrentThread().PumpUntil([] { return false; }, ms);
}

}  // namespace test_support
