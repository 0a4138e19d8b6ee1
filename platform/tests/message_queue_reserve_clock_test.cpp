// Timers keep working when the process has reached its descriptor limit.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "platform/message_queue.h"
#include "test_support/no_new_descriptors.h"

namespace {

using test_support::NoNewDescriptors;

void Pump(platform::MessageQueue& q, const std::function<bool()>& done) {
  q.PumpUntil(done, 3000);
}

TEST(MessageQueueReserveClock, TimersMadeAtTheDescriptorLimitFireResetAndDie) {
  platform::MessageQueue q;
  int oneShot = 0, periodic = 0, killed = 0;
  platform::MessageQueue::TimerId periodicId = 0, killedId = 0;
  {
    NoNewDescriptors limit;
    ASSERT_TRUE(limit.Active());
    EXPECT_NE(q.SetTimer(5, [&] { ++oneShot; }, false), 0u);
    periodicId = q.SetTimer(5, [&] { ++periodic; }, true);
    killedId = q.SetTimer(5, [&] { ++killed; }, true);
    ASSERT_NE(periodicId, 0u);
    ASSERT_NE(killedId, 0u);
    EXPECT_EQ(q.ReserveClockTimers(), 3u);
    EXPECT_TRUE(q.KillTimer(killedId));
    Pump(q, [&] { return oneShot == 1 && periodic >= 3; });
  }
  EXPECT_EQ(oneShot, 1);
  EXPECT_GE(periodic, 3);
  EXPECT_EQ(killed, 0);
  EXPECT_EQ(q.ReserveClockTimers(), 1u);  // the one-shot timer is gone
  // A long period set on the reserve clock holds the timer back.
  ASSERT_TRUE(q.ResetTimer(periodicId, 60000));
  const int before = periodic;
  q.PumpUntil([] { return false; }, 50);
  EXPECT_EQ(periodic, before);
  EXPECT_TRUE(q.KillTimer(periodicId));
  EXPECT_FALSE(q.KillTimer(periodicId));
  // With descriptors free again, new timers get their own.
  const auto id = q.SetTimer(1, [] {}, false);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(q.ReserveClockTimers(), 0u);
}

}  // namespace
