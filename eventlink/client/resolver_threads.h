#pragma once
// The threads that look up host names, counted so that the library is not unloaded under one
// that is about to come back into its code. Unload waits for them, but never without limit: a
// resolver that hangs longer than that is left running.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace eventlink {

// How long unloading the library waits for lookups still running.
inline constexpr std::chrono::milliseconds kUnloadLookupWait{2000};

class TResolverThreads {
 public:
  void Enter();
  void Leave();
  // Waits up to `limit` until no lookup thread runs; false when some still do.
  bool WaitIdle(std::chrono::milliseconds limit);

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  int running_ = 0;
};

// The process's counter; never destroyed, as detached threads may still use it at exit.
TResolverThreads& ResolverThreads();

}  // namespace eventlink
