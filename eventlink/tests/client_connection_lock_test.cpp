#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "eventlink/client/connection_lock.h"

namespace eventlink {
namespace {

// Threads that take the lock, sometimes twice over, and sometimes hold it long enough that the
// others go from quick tries to pauses: no increment of the plain counter is lost.
TEST(ConnectionLock, ExcludesOtherThreadsAndAllowsNesting) {
  TConnectionLock lock;
  int64_t counter = 0;
  constexpr int kThreads = 4, kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard outer(lock);
        const int64_t before = counter;
        if (i % 7 == 0) {
          std::lock_guard inner(lock);
          ++counter;
        } else {
          ++counter;
        }
        if (t == 0 && i % 5000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(counter, before + 1);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, int64_t(kThreads) * kRounds);
}

// Another thread gets it only once the holder has released every level it took.
TEST(ConnectionLock, IsFreeForOthersOnlyAfterTheLastRelease) {
  TConnectionLock lock;
  auto tryFromOtherThread = [&] {
    return std::async(std::launch::async, [&] {
             if (!lock.try_lock()) return false;
             lock.unlock();
             return true;
           }).get();
  };
  lock.lock();
  ASSERT_TRUE(lock.try_lock());
  lock.lock();
  EXPECT_FALSE(tryFromOtherThread());
  lock.unlock();
  lock.unlock();
  EXPECT_FALSE(tryFromOtherThread());
  lock.unlock();
  EXPECT_TRUE(tryFromOtherThread());

  // A waiter blocked in lock() goes on when the holder lets go.
  lock.lock();
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    std::lock_guard hold(lock);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace eventlink
