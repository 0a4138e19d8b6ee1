#include "testools/waits.h"

#include <chrono>
#include <memory>
#include <thread>

#include "platform/clock.h"
#include "testools/message_pump.h"
#include "testools/tick_timers.h"

namespace testools {

bool ItIsTimeout(int32_t seconds, DateTime since) { return (platform::Now() - since) * kSecondsPerDay >= seconds; }

void ThreadWaiting(int32_t milliseconds) {
  constexpr int kPollMs = 1;  // how often the elapsed time is looked at
  if (milliseconds <= 0) return;
  // The timer goes back to the library also when a handler served meanwhile throws.
  auto release = [](TTickTimer* t) { testools::DestroyTickTimer(t); };
  std::unique_ptr<TTickTimer, decltype(release)> timer(testools::CreateTickTimer(), release);
  while (testools::GetTickTimerElapsedMilliSeconds(timer.get()) < milliseconds) {
    // A program that is ending still gets its full wait, by sleeping.
    if (!ServeMessages(kPollMs)) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace testools
