/*
 * Checks the platform's date arithmetic, clocks, time-zone rules and code pages against known
 * values. Dates are day counts from 1899-12-30, so 1970-01-01 is day 25569. Clock tests install a
 * FakeClock or SimulatedClock with ScopedClock, after which Now, TickCount, NowUnixMs and the
 * time-zone queries read that clock. Time-zone tests set TZ with ScopedTimeZone.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/timezone.h"
#include "test_support/scoped_time_zone.h"

using namespace platform;

namespace {

using test_support::ScopedTimeZone;
using test_support::UnixTimeOf;

TEST(DateTime, EncodeDecodeRoundTripAndKnownDays) {
  EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(EncodeDate(1970, 1, 1), 25569.0);
  const DateTime t = EncodeDateTime(2015, 3, 29, 2, 30, 15, 250);
  EXPECT_EQ(DateTimeToIsoText(t), "2015-03-29 02:30:15.250");
  const SystemTime st = DateTimeToSystemTime(t);
  EXPECT_EQ(st.wDayOfWeek, 0);  // a Sunday
  EXPECT_EQ(DayOfWeek(t), 1);
  // DayOfTheWeek counts from Monday, so this Sunday is 7, while DayOfWeek counts Sunday as 1.
  EXPECT_EQ(DayOfTheWeek(t), 7);
  EXPECT_DOUBLE_EQ(SystemTimeToDateTime(st), t);
  // 2015 has no 29 February and hour 25 is out of range; both throw instead of rolling over.
  EXPECT_THROW(EncodeDate(2015, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  // 999.6 ms before midnight rounds into the next day, as the family's runtime does.
  EXPECT_EQ(DateTimeToIsoText(EncodeDate(2020, 1, 1) - 0.4 / kMsPerDay), "2020-01-01 00:00:00.000");
}

TEST(Clock, FakeClockRecordsSetsAndMovesNow) {
  FakeClock fake(EncodeDateTime(2020, 1, 1, 0, 0, 0, 0), 0xFFFFFFF0u);
  ScopedClock use(fake);
  SystemTime st = DateTimeToSystemTime(EncodeDateTime(2021, 6, 1, 12, 0, 0, 5));
  // The request goes to the installed fake, which records it and makes it the new Now.
  EXPECT_TRUE(CurrentClock().SetLocalTime(st));
  EXPECT_EQ(fake.Sets().size(), 1u);
  EXPECT_EQ(DateTimeToIsoText(Now()), "2021-06-01 12:00:00.005");
  // The tick count starts 16 below its 32-bit wrap: 0xFFFFFFF0 + 32 = 0x100000010, kept as 0x10.
  fake.Advance(32);
  EXPECT_EQ(TickCount(), 0x10u);  // wrapped
  fake.SetFailSets(true);
  EXPECT_FALSE(CurrentClock().SetLocalTime(st));
}

// Driven by UTC, the fake clock goes through the hour the clocks go back: local time repeats,
// the UTC moment and the zone's state do not.
TEST(Clock, FakeClockDrivenByUtcPassesTheRepeatedHour) {
  ScopedTimeZone zone("Europe/Berlin");
  FakeClock fake;
  ScopedClock use(fake);
  const int64_t change = UnixTimeOf(2025, 10, 26, 1) * 1000;  // 03:00 summer time becomes 02:00
  // 00:30 UTC is 02:30 summer time (UTC+2); an hour later, 01:30 UTC is 02:30 standard time
  // (UTC+1).
  fake.SetNowUnixMs(change - 30 * 60 * 1000);
  EXPECT_EQ(DateTimeToIsoText(Now()), "2025-10-26 02:30:00.000");
  TimeZoneInformation info;
  // The zone's state follows the installed clock, since only the fake clock moves between this
  // query and the one below.
  EXPECT_EQ(GetTimeZoneInformation(info), TIME_ZONE_ID_DAYLIGHT);
  fake.Advance(60 * 60 * 1000);
  EXPECT_EQ(DateTimeToIsoText(Now()), "2025-10-26 02:30:00.000");
  EXPECT_EQ(NowUnixMs(), change + 30 * 60 * 1000);
  EXPECT_EQ(GetTimeZoneInformation(info), TIME_ZONE_ID_STANDARD);
}

TEST(Clock, SimulatedClockMovesOnlyItsOffset) {
  SimulatedClock sim(0);
  const DateTime target = EncodeDateTime(2030, 1, 1, 12, 0, 0, 0);
  // SetLocalTime moves only the offset, so Now lands within two seconds (2/86400 of a day) of the
  // target.
  ASSERT_TRUE(sim.SetLocalTime(DateTimeToSystemTime(target)));
  EXPECT_NEAR(sim.Now(), target, 2.0 / 86400.0);
  EXPECT_GT(sim.OffsetSeconds(), 0);
  EXPECT_FALSE(sim.SetLocalTime(SystemTime{2020, 13, 0, 1, 0, 0, 0, 0}));
}

// The process's simulated clocks keep one offset (the one a shell shares with its modules);
// the first to start it gives it its value. A clock of its own stays apart. In a child
// process, since the environment's clock of this test program is one of them.
TEST(Clock, ProcessWideSimulatedClocksShareOneOffset) {
  const char* chosen = std::getenv("TESSARO_CLOCK");
  // rfind at position 0 matches only a prefix, so any value starting with "simulated" runs the
  // test.
  if (!chosen || std::string(chosen).rfind("simulated", 0) != 0) GTEST_SKIP() << "runs under TESSARO_CLOCK=simulated";
  // The child reports through its exit code, and the offset it sets stays out of this program's
  // own clocks.
  EXPECT_EXIT(
      {
        std::unique_ptr<SimulatedClock> first(SimulatedClock::ProcessWide(3600));
        std::unique_ptr<SimulatedClock> second(SimulatedClock::ProcessWide(-50));
        SimulatedClock own(-50);
        const bool startedOnce = std::abs(second->OffsetSeconds() - first->OffsetSeconds()) < 1e-9 &&
                                 std::abs(CurrentClock().NowUnixMs() - first->NowUnixMs()) < 2000;
        const DateTime target = EncodeDateTime(2031, 5, 1, 8, 0, 0, 0);
        second->SetLocalTime(DateTimeToSystemTime(target));
        const bool followed = std::abs(first->Now() - target) < 2.0 / 86400.0 &&
                              std::abs(Now() - target) < 2.0 / 86400.0 && own.OffsetSeconds() == -50;
        std::exit(startedOnce && followed ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TimeZone, PosixRuleGivesWin32DayInMonthRules) {
  // -3 is three hours east of UTC, so Bias is -180; M3.5.0/2 (last Sunday of March, 02:00) becomes
  // wMonth 3, wDay 5, wDayOfWeek 0, wHour 2.
  ScopedTimeZone zone("MSK-3MSD,M3.5.0/2,M10.5.0/3");
  TimeZoneInformation info;
  EXPECT_EQ(GetTimeZoneInformationAt(info, UnixTimeOf(2014, 7, 1, 12)), TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(info.Bias, -180);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.DaylightDate.wMonth, 3);
  EXPECT_EQ(info.DaylightDate.wDay, 5);
  EXPECT_EQ(info.DaylightDate.wDayOfWeek, 0);
  EXPECT_EQ(info.DaylightDate.wHour, 2);
  EXPECT_EQ(info.StandardDate.wMonth, 10);
  EXPECT_EQ(info.StandardDate.wDay, 5);
  EXPECT_EQ(info.StandardDate.wHour, 3);
  EXPECT_EQ(GetTimeZoneInformationAt(info, UnixTimeOf(2014, 1, 10, 12)), TIME_ZONE_ID_STANDARD);
}

TEST(TimeZone, SecondSundayRuleAndZoneWithoutDaylightSaving) {
  {
    // M3.2.0 is the second Sunday of March; without a /time the change falls at 02:00.
    ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    TimeZoneInformation info;
    GetTimeZoneInformationAt(info, UnixTimeOf(2024, 1, 10, 12));
    EXPECT_EQ(info.Bias, 300);
    EXPECT_EQ(info.DaylightDate.wDay, 2);
    EXPECT_EQ(info.StandardDate.wMonth, 11);
    EXPECT_EQ(info.StandardDate.wDay, 1);
    EXPECT_EQ(info.StandardDate.wHour, 2);
  }
  {
    ScopedTimeZone zone("UTC0");
    TimeZoneInformation info;
    // With no daylight part the zone answers TIME_ZONE_ID_UNKNOWN and its daylight fields stay
    // zero.
    EXPECT_EQ(GetTimeZoneInformationAt(info, UnixTimeOf(2024, 7, 1, 0)), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(info.DaylightBias, 0);
    EXPECT_EQ(info.DaylightDate.wMonth, 0);
  }
}

TEST(CodePage, Cp1251AndCp866RoundTrip) {
  const std::string text = "Превышен индекс массива ё Ё №";
  const std::string cp1251 = Utf8ToCp1251(text);
  EXPECT_EQ(static_cast<unsigned char>(cp1251[0]), 0xCF);  // П
  EXPECT_EQ(Cp1251ToUtf8(cp1251), text);
  EXPECT_EQ(Cp866ToUtf8(Utf8ToCp866("Привет")), "Привет");
  EXPECT_EQ(Cp866ToCp1251(Utf8ToCp866("Привет")), Utf8ToCp1251("Привет"));
  // Each character with no CP1251 form becomes one '?', so six UTF-8 bytes give two.
  EXPECT_EQ(Utf8ToCp1251("日本"), "??");
}

}  // namespace
