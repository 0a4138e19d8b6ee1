/*
 * Counts running host-name lookup threads under a mutex; a static object's destructor, run at
 * unload, waits a bounded time for the count to reach zero.
 */
#include "client/resolver_threads.h"

namespace eventlink {

void TResolverThreads::Enter() {
  std::lock_guard lock(lock_);
  ++running_;
}

void TResolverThreads::Leave() {
  std::lock_guard lock(lock_);
  if (--running_ == 0) idle_.notify_all();
}

bool TResolverThreads::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(lock_);
  return idle_.wait_for(lock, limit, [this] { return running_ == 0; });
}

TResolverThreads& ResolverThreads() {
  // Never deleted, so it is still valid when g_waitAtUnload's destructor calls it.
  static auto* threads = new TResolverThreads;
  return *threads;
}

namespace {
// Runs when the library is unloaded (or the program ends).
struct WaitForLookupsAtUnload {
  ~WaitForLookupsAtUnload() { ResolverThreads().WaitIdle(kUnloadLookupWait); }
} g_waitAtUnload;
}  // namespace

}  // namespace eventlink
