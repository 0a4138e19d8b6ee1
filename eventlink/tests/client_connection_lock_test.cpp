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

// Takes the lock `rounds` times, sometimes twice over, adding one to the plain counter each
// time; checks that nobody else changed it meanwhile.
void Hammer(TConnectionLock& lock, int64_t& counter, int rounds, bool pauseNowAndThen) {
  for (int i = 0; i < rounds; ++i) {
    std::lock_guard outer(lock);
    const int64_t before = counter;
    if (i % 7 == 0) {
      std::lock_guard inner(lock);
      ++counter;
    } else {
      ++counter;
    }
    // Held long enough now and then that the others go from quick tries to pauses.
    if (pauseNowAndThen && i % 3000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(counter, before + 1);
  }
}

// The constructing thread (favoured while it is alone) and three others, started together so
// that the favour ends while the favoured thread is busy with the lock: no increment is lost.
TEST(ConnectionLock, ExcludesOtherThreadsAndAllowsNesting) {
  for (int repeat = 0; repeat < 10; ++repeat) {
    TConnectionLock lock;
    int64_t counter = 0;
    constexpr int kOthers = 3, kRounds = 6000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kOthers; ++t)
      threads.emplace_back([&, t] {
        while (!go) std::this_thread::yield();
        Hammer(lock, counter, kRounds, t == 0 && repeat == 0);
      });
    // Alone first, then with the others.
    Hammer(lock, counter, 100, false);
    go = true;
    Hammer(lock, counter, kRounds, false);
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 100 + int64_t(kOthers + 1) * kRounds);
    EXPECT_FALSE(lock.Favouring());
  }
}

// Another thread gets it only once the holder has released every level it took, whether the
// holder is the favoured thread or not.
TEST(ConnectionLock, IsFreeForOthersOnlyAfterTheLastRelease) {
  TConnectionLock lock;
  const bool favoured = lock.Favouring();
  auto tryFromOtherThread = [&] {
    return std::async(std::launch::async, [&] {
             if (!lock.try_lock()) return false;
             lock.unlock();
             return true;
           }).get();
  };
  for (int pass = 0; pass < 2; ++pass) {  // favoured (if the process barrier exists), then not
    lock.lock();
    ASSERT_TRUE(lock.try_lock());
    lock.lock();
    EXPECT_EQ(lock.Favouring(), favoured && pass == 0);
    EXPECT_FALSE(tryFromOtherThread());
    EXPECT_FALSE(lock.Favouring());
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(tryFromOtherThread());
    lock.unlock();
    EXPECT_TRUE(tryFromOtherThread());
  }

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
