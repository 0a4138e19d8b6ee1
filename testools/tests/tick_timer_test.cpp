// Tick timers on a fake tick count (core functions: the fake clock reaches this program's copy).
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "testools/tick_timers.h"

namespace {

class TickTimers : public ::testing::Test {
 protected:
  platform::FakeClock clock_{0, 1000};
  // Declared after clock_ so that it is built after the fake clock it refers to and torn down
  // before it.
  platform::ScopedClock scoped_{clock_};
};

}  // namespace

TEST_F(TickTimers, WrapOfTheTickCountIsNoticedByAReading) {
  // From 2^32 - 256 the count wraps to 0 after 256 ticks, so a reading at 256 gives 256 + 256 =
  // 512 ms; the next reading at 1256 adds 1000 more, giving 1512.
  clock_.SetTick(0xFFFFFFFFu - 255);  // 2^32 - 256
  TTickTimer* timer = testools::CreateTickTimer();
  clock_.SetTick(256);
  EXPECT_EQ(testools::GetTickTimerElapsedMilliSeconds(timer), 512);
  // The wrap is counted only once a reading notices it.
  EXPECT_EQ(timer->WrapCount, 1u);
  clock_.SetTick(1256);
  EXPECT_EQ(testools::GetTickTimerElapsedMilliSeconds(timer), 1512);
  // The elapsed time is in days: 1512 ms over 86,400,000 ms per day.
  EXPECT_DOUBLE_EQ(testools::GetTickTimerElapsedTime(timer), 1512 / 86400000.0);
  testools::DestroyTickTimer(timer);
  // DestroyTickTimer takes the pointer by reference and clears it.
  EXPECT_EQ(timer, nullptr);
}

TEST_F(TickTimers, TimeoutBySeconds) {
  TTickTimer* timer = testools::CreateTickTimer();
  // A zero timeout has passed at once, before any tick goes by.
  EXPECT_TRUE(testools::ItIsTickTimerTimeout(timer, 0));
  // The tests count from a starting tick of 1000, so this is 1999 ms elapsed; the timeout is
  // reached at exactly 2000 ms.
  clock_.SetTick(1000 + 1999);
  EXPECT_FALSE(testools::ItIsTickTimerTimeout(timer, 2));
  clock_.SetTick(1000 + 2000);
  EXPECT_TRUE(testools::ItIsTickTimerTimeout(timer, 2));
  testools::InitializeTickTimer(timer);  // restarts from now
  EXPECT_FALSE(testools::ItIsTickTimerTimeout(timer, 1));
  testools::DestroyTickTimer(timer);
}

TEST_F(TickTimers, CallerTimersAndStaleReferencesAreNotFreed) {
  TTickTimer own;  // the caller's record: usable, never released by the library
  testools::InitializeTickTimer(&own);
  clock_.SetTick(1500);
  EXPECT_EQ(testools::GetTickTimerElapsedMilliSeconds(&own), 500);
  TTickTimer* reference = &own;
  testools::DestroyTickTimer(reference);
  EXPECT_EQ(reference, nullptr);
  EXPECT_EQ(testools::GetTickTimerElapsedMilliSeconds(&own), 500);

  TTickTimer* timer = testools::CreateTickTimer();
  TTickTimer* copy = timer;
  testools::DestroyTickTimer(timer);
  testools::DestroyTickTimer(copy);  // second release of the same timer: ignored
  EXPECT_EQ(copy, nullptr);
  // A null timer reads as 0 ms.
  EXPECT_EQ(testools::GetTickTimerElapsedMilliSeconds(nullptr), 0);
}
