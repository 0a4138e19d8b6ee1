// Daylight time by the zone's transition rules, and the waits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TesTools.h"
#include "platform/datetime.h"
#include "platform/message_queue.h"
#include "platform/clock.h"
#include "testools/daylight.h"
#include "testools/waits.h"

namespace {

double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return platform::EncodeDateTime(y, mo, d, h, mi, s, 0); }

platform::SystemTime Rule(uint16_t month, uint16_t week, uint16_t weekday, uint16_t hour) {
  platform::SystemTime rule;
  rule.wMonth = month;
  rule.wDay = week;
  rule.wDayOfWeek = weekday;
  rule.wHour = hour;
  return rule;
}

// Summer time from the last Sunday of March 02:00 to the last Sunday of October 03:00.
platform::TimeZoneInformation CentralEuropean() {
  platform::TimeZoneInformation zone;
  zone.Bias = -60;
  zone.DaylightDate = Rule(3, 5, 0, 2);
  zone.StandardDate = Rule(10, 5, 0, 3);
  zone.DaylightBias = -60;
  return zone;
}

}  // namespace

TEST(DaylightTime, TransitionRulesNameTheDayInTheMonth) {
  struct Case {
    platform::SystemTime rule;
    int year;
    double instant;
  } cases[] = {
      {Rule(3, 5, 0, 2), 2026, At(2026, 3, 29, 2)},  // March 2026 starts on a Sunday
      {Rule(3, 5, 0, 2), 2027, At(2027, 3, 28, 2)},
      {Rule(6, 1, 0, 0), 2026, At(2026, 6, 7)},      // 1 June 2026 is a Monday
      {Rule(6, 1, 1, 0), 2026, At(2026, 6, 1)},
      {Rule(2, 4, 6, 1), 2026, At(2026, 2, 28, 1)},  // the fourth Saturday is also the last
      {Rule(2, 5, 6, 1), 2026, At(2026, 2, 28, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::DateTimeToIsoText(testools::TransitionInstant(c.rule, c.year)),
              platform::DateTimeToIsoText(c.instant));
  }
}

TEST(DaylightTime, ZoneOfAValueAndMovingBetweenZones) {
  const platform::TimeZoneInformation zone = CentralEuropean();
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 3, 29, 1, 59, 59), zone), 0);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 3, 29, 2), zone), 1);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 7, 1), zone), 1);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 10, 25, 3), zone), 0) << "summer time ends with the year's switch back";
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 12, 31), zone), 0);

  platform::TimeZoneInformation southern = zone;  // summer across the new year
  southern.DaylightDate = Rule(10, 1, 0, 2);
  southern.StandardDate = Rule(4, 1, 0, 3);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 1, 15), southern), 1);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 6, 15), southern), 0);
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 12, 15), southern), 1);

  platform::TimeZoneInformation noDaylight;
  EXPECT_EQ(testools::DaylightZoneOf(At(2026, 7, 1), noDaylight), 0);
  EXPECT_EQ(testools::MoveBetweenZones(1, 0, At(2026, 7, 1, 12, 0, 0) + 0.4 / 86400, noDaylight),
            At(2026, 7, 1, 12, 0, 0) + 0.4 / 86400);

  EXPECT_EQ(testools::MoveBetweenZones(1, 0, At(2026, 7, 1, 12), zone), At(2026, 7, 1, 13));
  EXPECT_EQ(testools::MoveBetweenZones(0, 1, At(2026, 7, 1, 12), zone), At(2026, 7, 1, 11));
  EXPECT_EQ(testools::MoveBetweenZones(1, 1, At(2026, 7, 1, 12) + 0.4 / 86400, zone), At(2026, 7, 1, 12))
      << "the move rounds to whole seconds";
}

// The core, since the fake clock and the queue live in this program's copy of the platform.
TEST(Waiting, ThreadWaitingServesTheThreadsQueueUntilItsTimeHasPassed) {
  platform::FakeClock clock(0, 1000);
  platform::ScopedClock scoped(clock);
  testools::ThreadWaiting(0);
  testools::ThreadWaiting(-5);
  platform::MessageQueue& queue = platform::MessageQueue::ForCurrentThread();
  // Each served call moves the tick count on by 10 ms, so a wait of 30 ms serves three; a wait
  // that overruns ends too, at the tenth call, which jumps the clock.
  struct State {
    int served = 0;
    bool stop = false;
  };
  auto state = std::make_shared<State>();
  std::function<void()> tick = [&clock, &queue, state, &tick] {
    if (state->stop) return;
    ++state->served;
    clock.Advance(state->served < 10 ? 10 : 100000);
    queue.Post(tick);
  };
  queue.Post(tick);
  testools::ThreadWaiting(30);
  EXPECT_EQ(state->served, 3);
  state->stop = true;
  while (queue.ProcessMessages(0) > 0) {
  }
}

TEST(Waiting, TimeoutOnTheWallClock) {
  EXPECT_TRUE(ItIsTimeout(0, 0.0));
  EXPECT_TRUE(ItIsTimeout(60, 1.0));
  EXPECT_FALSE(ItIsTimeout(3600, At(9999, 1, 1)));
}
