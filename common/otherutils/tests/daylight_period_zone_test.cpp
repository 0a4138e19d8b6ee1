// The daylight classification built from real zones, and its 1 ms boundary at today's dates.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "otherutils/daylight_period.h"
#include "platform/datetime.h"
#include "test_support/scoped_time_zone.h"

using namespace otherutils;
using platform::EncodeDateTime;

namespace {

using test_support::ScopedTimeZone;
using test_support::UnixTimeOf;

TDaylightRules RulesOf(const char* tz, int year) {
  ScopedTimeZone zone(tz);
  platform::TimeZoneInformation info;
  platform::GetTimeZoneInformationAt(info, UnixTimeOf(year, 6, 1, 12));
  return BuildDaylightRules(info, EncodeDateTime(year, 6, 1, 12, 0, 0, 0));
}

struct MsCase {
  int month, day, h, m, s, ms;
  int32_t expected;
};

class BerlinMillisecond : public ::testing::TestWithParam<MsCase> {};

// The edges of both transition hours of 2026, one millisecond apart.
TEST_P(BerlinMillisecond, ClassifiesEachSideOfAnEdge) {
  static const TDaylightRules rules = RulesOf("Europe/Berlin", 2026);
  const auto& c = GetParam();
  const auto x = EncodeDateTime(2026, c.month, c.day, c.h, c.m, c.s, c.ms);
  EXPECT_EQ(DaylightPeriodOf(rules, x), c.expected) << platform::DateTimeToIsoText(x);
}

INSTANTIATE_TEST_SUITE_P(
    Edges2026, BerlinMillisecond,
    ::testing::Values(MsCase{3, 29, 2, 0, 0, 0, kStandardTime}, MsCase{3, 29, 2, 0, 0, 1, kTransitionHour},
                      MsCase{3, 29, 3, 0, 0, 0, kTransitionHour}, MsCase{3, 29, 3, 0, 0, 1, kDaylightTime},
                      MsCase{10, 25, 2, 0, 0, 0, kDaylightTime}, MsCase{10, 25, 2, 0, 0, 1, kTransitionHour},
                      MsCase{10, 25, 3, 0, 0, 0, kTransitionHour}, MsCase{10, 25, 3, 0, 0, 1, kStandardTime}));

TEST(DaylightPeriodZones, IrishSummerIsDaylightTimeAndWinterStandard) {
  for (const char* tz : {"Europe/Dublin", "IST-1GMT0,M10.5.0,M3.5.0/1"}) {
    SCOPED_TRACE(tz);
    const auto rules = RulesOf(tz, 2026);
    EXPECT_EQ(rules.DaylightBias, 60);
    EXPECT_EQ(DaylightPeriodOf(rules, EncodeDateTime(2026, 7, 1, 12, 0, 0, 0)), kDaylightTime);
    EXPECT_EQ(DaylightPeriodOf(rules, EncodeDateTime(2026, 12, 10, 12, 0, 0, 0)), kStandardTime);
    // Clocks go forward on 29 March at 01:00 GMT.
    EXPECT_EQ(DaylightPeriodOf(rules, EncodeDateTime(2026, 3, 29, 1, 30, 0, 0)), kTransitionHour);
  }
}

// September 2024 starts on a Sunday: a rule taken from 2026 must still give Saturday the 7th at
// 24:00, not Sunday the 1st.
TEST(DaylightPeriodZones, SaturdayMidnightRuleHoldsInAYearWhoseMonthStartsOnSunday) {
  for (const char* tz : {"America/Santiago", "<-04>4<-03>,M9.1.6/24,M4.1.6/24"}) {
    SCOPED_TRACE(tz);
    const auto rules = RulesOf(tz, 2026);
    platform::DateTime moment = 0;
    ASSERT_TRUE(TransitionMoment(rules.DaylightDate, rules.DaylightBias, 2024, moment));
    EXPECT_EQ(platform::DateTimeToIsoText(moment), "2024-09-08 00:00:00.000");
  }
}

}  // namespace
