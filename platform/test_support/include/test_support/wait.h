#pragma once
// Waiting in a test for what another process or thread brings about (a process that starts or
// ends, a file that appears), without serving any queue: the condition is asked every few
// milliseconds until it holds or the bounded time is over, so a failing test stops by itself.
#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// Answers whether `done` held within `timeoutMs`; `done` is asked once more at the end.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  constexpr auto kStep = std::chrono::milliseconds(10);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(kStep);
  }
  return done();
}

}  // namespace test_support
