// The clock-setting attempt against a fake clock: both modes, the refusals, the build-date floor.
#include <gtest/gtest.h>

#include "gnss_test_support.h"
#include "timedrvgnss/build_date.h"
#include "timedrvgnss/clock_setting.h"

using namespace timedrvgnss;
using platform::EncodeDateTime;

namespace {

// Sentence ends with CR LF; dropping the last character leaves the buffer ending at its CR, the
// form in which a complete sentence is passed to AttemptClockSetting.
std::string RmcBuffer(const std::string& time, const std::string& date) {
  std::string s = gnss_test::Sentence("GPRMC," + time + ",A,5545.1320,N,03736.9360,E,0.0,0.0," + date + ",,");
  s.pop_back();
  return s;
}

// Turns a recorded setting into text with milliseconds, so each case compares a plain string such
// as "2027-03-01 13:15:20.500".
std::string Iso(const platform::SystemTime& st) { return platform::DateTimeToIsoText(platform::SystemTimeToDateTime(st)); }

}  // namespace

TEST(ClockSetting, SetsTheClockInBothModesAndRefusesWhatItMust) {
  struct Case {
    const char* name;
    platform::DateTime computer;
    std::string time, date;
    int32_t hourOffset;
    TSyncOutcome outcome;
    const char* setTo;  // "" when the clock stays
    double deltaMs;
  };
  // Each case pairs the computer's time with a receiver RMC. Offset 3: receiver 10:15:20.50 plus 3
  // h is 13:15:20.500, and the computer at 13:15:25 is 4500 ms ahead. Offset 100 selects
  // correction mode, which keeps the computer's hour and takes only minutes and seconds: at
  // 14:20:10 the receiver's 11:20:05 sets 14:20:05. At 14:59:58 the receiver's minute 00:01 is
  // refused as OutsideHalfHour. Offset -12 turns 12:00 into 00:00, two hours (7200000 ms) behind
  // the computer's 02:00.
  const Case cases[] = {
      {"hour offset 3", EncodeDateTime(2027, 3, 1, 13, 15, 25, 0), "101520.50", "010327", 3, TSyncOutcome::Set,
       "2027-03-01 13:15:20.500", 4500},
      {"correction keeps the hour", EncodeDateTime(2027, 3, 1, 14, 20, 10, 0), "112005.00", "010327", 100,
       TSyncOutcome::Set, "2027-03-01 14:20:05.000", 5000},
      {"correction across the hour fails", EncodeDateTime(2027, 3, 1, 14, 59, 58, 0), "110001.00", "010327", 100,
       TSyncOutcome::OutsideHalfHour, "", 0},
      {"correction after the hour has turned", EncodeDateTime(2027, 3, 1, 15, 0, 0, 500), "110001.00", "010327", 100,
       TSyncOutcome::Set, "2027-03-01 15:00:01.000", -500},
      {"15.3 s ahead is refused", EncodeDateTime(2027, 3, 1, 12, 0, 15, 300), "120000.00", "010327", 0,
       TSyncOutcome::RefusedBand, "", 15300},
      {"16.0 s ahead is set", EncodeDateTime(2027, 3, 1, 12, 0, 16, 0), "120000.00", "010327", 0, TSyncOutcome::Set,
       "2027-03-01 12:00:00.000", 16000},
      {"30 s behind is refused", EncodeDateTime(2027, 3, 1, 11, 59, 30, 0), "120000.00", "010327", 0,
       TSyncOutcome::RefusedBand, "", -30000},
      // 1024 weeks before 1 March 2027: a receiver with the week-number rollover fault.
      {"a rolled-over date is not set", EncodeDateTime(2027, 3, 1, 12, 0, 0, 0), "120000.00", "150707", 0,
       TSyncOutcome::BeforeBuildDate, "", 0},
      {"a rolled-over date in correction mode is set", EncodeDateTime(2027, 3, 1, 12, 0, 3, 0), "120000.00", "150707",
       100, TSyncOutcome::Set, "2027-03-01 12:00:00.000", 3000},
      // Two-digit years are 20yy: 230394 is 2094, decades after this build.
      {"a date decades ahead is not set", EncodeDateTime(2027, 3, 1, 12, 0, 0, 0), "123519.00", "230394", 0,
       TSyncOutcome::FarFuture, "", 0},
      {"a date decades ahead in correction mode is set", EncodeDateTime(2027, 3, 1, 12, 35, 22, 0), "123519.00",
       "230394", 100, TSyncOutcome::Set, "2027-03-01 12:35:19.000", 3000},
      {"the last day within twenty years is set", EncodeDateTime(2046, 11, 30, 12, 0, 1, 0), "120000.00", "301146", 0,
       TSyncOutcome::Set, "2046-11-30 12:00:00.000", 1000},
      {"the first day after twenty years is not", EncodeDateTime(2046, 12, 1, 12, 0, 1, 0), "120000.00", "011246", 0,
       TSyncOutcome::FarFuture, "", 0},
      {"negative hour offset", EncodeDateTime(2027, 3, 1, 2, 0, 0, 0), "120000.00", "010327", -12, TSyncOutcome::Set,
       "2027-03-01 00:00:00.000", 7200000},
  };
  // A fresh FakeClock per case, so Sets() holds only the settings made by this case.
  for (const Case& c : cases) {
    platform::FakeClock clock(c.computer);
    TSyncParams params;
    params.HourOffset = c.hourOffset;
    // A fixed floor instead of the real build date keeps the cases independent of when the test is
    // built; the ceiling follows from it, twenty years on, so 2046-11-30 is still set and
    // 2046-12-01 is FarFuture.
    params.EarliestTarget = platform::EncodeDate(2026, 12, 1);
    params.LatestTarget = LatestReceiverDateAfter(params.EarliestTarget);
    const TSyncAttempt a = AttemptClockSetting(RmcBuffer(c.time, c.date), params, clock);
    EXPECT_EQ(a.Outcome, c.outcome) << c.name;
    const auto sets = clock.Sets();
    // An empty setTo (first character zero) means the clock must stay untouched.
    if (*c.setTo) {
      ASSERT_EQ(sets.size(), 1u) << c.name;
      EXPECT_EQ(Iso(sets[0]), c.setTo) << c.name;
    } else {
      EXPECT_TRUE(sets.empty()) << c.name;
    }
    // Delta is only meaningful when a difference was measured; it is in days, scaled to ms, and is
    // positive when the computer is ahead of the target.
    if (c.outcome == TSyncOutcome::Set || c.outcome == TSyncOutcome::RefusedBand) {
      EXPECT_NEAR(a.Delta * platform::kMsPerDay, c.deltaMs, 0.5) << c.name;
    }
  }
}

TEST(ClockSetting, TheLatestReceiverDateIsTwentyYearsAfterTheBuild) {
  EXPECT_EQ(LatestReceiverDateAfter(platform::EncodeDate(2026, 12, 12)), platform::EncodeDate(2046, 12, 12));
  EXPECT_EQ(LatestReceiverDateAfter(platform::EncodeDate(2028, 2, 29)), platform::EncodeDate(2048, 2, 29));
  // 2100 is not a leap year (divisible by 100 but not by 400), so 29 February falls back to the
  // 28th.
  EXPECT_EQ(LatestReceiverDateAfter(platform::EncodeDate(2080, 2, 29)), platform::EncodeDate(2100, 2, 28));  // no 29th
  // Against the real build date, so the module's own ceiling always lies after it.
  EXPECT_GT(LatestReceiverDate(), BuildDate());
}

TEST(ClockSetting, AddsTheDelayToTheReceiverTimeAndReportsARefusingSystem) {
  platform::FakeClock clock(EncodeDateTime(2027, 3, 1, 12, 0, 5, 0));
  TSyncParams params;
  params.HourOffset = 0;
  // 173 ms is added to the receiver's time, so 12:00:00.000 is set as 12:00:00.173.
  params.DelayMs = 173;
  TSyncAttempt a = AttemptClockSetting(RmcBuffer("120000.00", "010327"), params, clock);
  ASSERT_EQ(a.Outcome, TSyncOutcome::Set);
  EXPECT_EQ(Iso(clock.Sets().at(0)), "2027-03-01 12:00:00.173");

  // The fake now refuses every setting, standing in for a process without the right to set the
  // clock.
  clock.SetFailSets(true);
  a = AttemptClockSetting(RmcBuffer("120000.00", "010327"), params, clock);
  EXPECT_EQ(a.Outcome, TSyncOutcome::SetDenied);
  EXPECT_TRUE(a.Succeeded());  // the period starts again, as after a setting
  // CAP_SYS_TIME is the Linux capability needed to set the system clock; the cause text names it
  // so the user knows what to grant.
  EXPECT_NE(OutcomeCause(a.Outcome).find("CAP_SYS_TIME"), std::string::npos);
}
