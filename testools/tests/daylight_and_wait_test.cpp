// Daylight time by the zone's transition rules, and the waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TesTools.h"
#include "platform/datetime.h"
#include "platform/message_queue.h"
#include "platform/clock.h"
#include "testools/daylight.h"
#include "testools/waits.h"
#include "test_support/scoped_time_zone.h"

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
      // A switch at the end of a Saturday: 24:00 of that Saturday, the next day at 00:00.
      {Rule(9, 1, 6, 24), 2026, At(2026, 9, 6)},     // 1 September 2026 is a Tuesday
      {Rule(9, 1, 6, 24), 2024, At(2024, 9, 8)},     // 1 September 2024 is a Sunday
      {Rule(9, 1, 0, 0), 2024, At(2024, 9, 1)},      // a week before: the first Sunday 00:00
      {Rule(10, 5, 4, 24), 2026, At(2026, 10, 30)},  // the last Thursday of October 2026 is the 29th
      {Rule(10, 5, 6, 24), 2026, At(2026, 11, 1)},   // the last day of the month: into the next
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

namespace {

// Zones of the system's zone table, by name.
std::vector<std::string> SystemZones() {
  std::vector<std::string> zones;
  for (const char* table : {"/usr/share/zoneinfo/zone1970.tab", "/usr/share/zoneinfo/zone.tab"}) {
    std::ifstream file(table);
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string codes, place, zone;
      if (fields >> codes >> place >> zone) zones.push_back(zone);
    }
    if (!zones.empty()) break;
  }
  return zones;
}

struct CState {
  double local = 0;  // the local wall time
  long offset = 0;   // seconds east of UTC
  bool dst = false;  // the C library's daylight flag
};

CState CStateAt(int64_t unixSeconds) {
  const time_t t = static_cast<time_t>(unixSeconds);
  tm local{};
  localtime_r(&t, &local);
  return {At(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec),
          local.tm_gmtoff, local.tm_isdst > 0};
}

struct Switch {
  int64_t at;  // the first UTC second of the new state
  CState before, after;
};

// The changes of the C library's daylight flag within the year (UTC), to the second.
std::vector<Switch> SwitchesOfYear(int year) {
  std::vector<Switch> switches;
  const int64_t from = test_support::UnixTimeOf(year, 1, 1, 0), to = test_support::UnixTimeOf(year + 1, 1, 1, 0);
  bool dst = CStateAt(from).dst;
  for (int64_t t = from; t + 3600 <= to; t += 3600) {
    if (CStateAt(t + 3600).dst == dst) continue;
    int64_t lo = t, hi = t + 3600;
    while (hi - lo > 1) {
      const int64_t mid = lo + (hi - lo) / 2;
      (CStateAt(mid).dst == dst ? lo : hi) = mid;
    }
    switches.push_back({hi, CStateAt(lo), CStateAt(hi)});
    dst = !dst;
  }
  return switches;
}

struct ZoneCount {
  int withDaylight = 0;  // two switches in the year
  int changingRules = 0; // one switch, or more than two: no pair of yearly rules describes the year
};

// The zone state of local times of `year` in `zone`, against the C library's own state at the
// same moment. Daylight time is the state with the larger offset from UTC, also where the zone's
// data flags its winter instead (a negative saving). A year in which the zone changes its rules
// (daylight time given up or taken up, three switches) is left out: two yearly rules, all that
// the time-zone record holds, cannot describe it.
void CheckZoneOfYear(const std::string& zone, int year, ZoneCount& count) {
  const test_support::ScopedTimeZone tz(zone.c_str());
  const std::vector<Switch> switches = SwitchesOfYear(year);
  if (switches.size() != 0 && switches.size() != 2) {
    ++count.changingRules;
    return;
  }
  bool inverted = false;
  for (const Switch& s : switches) {
    const CState& flagged = s.after.dst ? s.after : s.before;
    const CState& unflagged = s.after.dst ? s.before : s.after;
    inverted = inverted || flagged.offset < unflagged.offset;
  }
  const auto expected = [&](const CState& state) { return state.dst != inverted ? 1 : 0; };

  for (const int month : {1, 7}) {
    const CState state = CStateAt(test_support::UnixTimeOf(year, month, 15, 12));
    EXPECT_EQ(testools::GetSystemZone(state.local), expected(state)) << platform::DateTimeToIsoText(state.local);
  }
  // Around each switch: its last second before, and the first moment after it whose local time
  // is not read twice (after a repeated stretch, a local time there belongs to the state before).
  if (switches.empty()) return;
  ++count.withDaylight;
  platform::TimeZoneInformation info;
  platform::GetTimeZoneInformation(info);
  for (const Switch& s : switches) {
    const int64_t repeated = std::max<int64_t>(0, s.before.offset - s.after.offset);
    const CState before = CStateAt(s.at - 1), after = CStateAt(s.at + repeated);
    EXPECT_EQ(testools::DaylightZoneOf(before.local, info), expected(before)) << platform::DateTimeToIsoText(before.local);
    EXPECT_EQ(testools::DaylightZoneOf(after.local, info), expected(after)) << platform::DateTimeToIsoText(after.local);
  }
}

}  // namespace

// Every zone of the system's zone table: the zone state of local times against the C library.
TEST(DaylightTime, SystemZoneAgreesWithTheCLibraryInEveryZoneOfTheTable) {
  const std::vector<std::string> zones = SystemZones();
  ASSERT_GT(zones.size(), 100u) << "the system's zone table (tzdata)";
  // Two years whose months start on different weekdays: 1 September 2024 is a Sunday, so a
  // Saturday 24:00 rule falls on the 8th there and on the 6th in 2026.
  for (const int year : {2024, 2026}) {
    platform::FakeClock clock(At(year, 3, 1, 12));  // the year whose rules are asked for
    platform::ScopedClock scopedClock(clock);
    ZoneCount count;
    for (const std::string& zone : zones) {
      SCOPED_TRACE(zone + " " + std::to_string(year));
      CheckZoneOfYear(zone, year, count);
    }
    EXPECT_GT(count.withDaylight, 10) << "the table holds zones with daylight time in " << year;
    EXPECT_LT(count.changingRules, 10) << "a year of few rule changes";
  }
}

// Zones whose switch is written as 24:00 of a day, by the moments the local clock shows.
TEST(DaylightTime, SystemZoneOfZonesSwitchingAtTheEndOfADay) {
  struct Case {
    const char* zone;
    double local;
    int32_t expected;
  } cases[] = {
      {"America/Santiago", At(2026, 9, 5, 23), 0},  // summer time from Saturday 24:00
      {"America/Santiago", At(2026, 9, 6, 0, 30), 1},
      {"America/Santiago", At(2024, 9, 1), 0},
      {"America/Santiago", At(2024, 9, 8), 1},
      {"Africa/Cairo", At(2026, 1, 15), 0},  // summer time until the last Thursday 24:00 of October
      {"Africa/Cairo", At(2026, 7, 15), 1},
  };
  for (const Case& c : cases) {
    const test_support::ScopedTimeZone tz(c.zone);
    platform::FakeClock clock(c.local);
    platform::ScopedClock scopedClock(clock);
    EXPECT_EQ(testools::GetSystemZone(c.local), c.expected) << c.zone << " " << platform::DateTimeToIsoText(c.local);
  }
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
