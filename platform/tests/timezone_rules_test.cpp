// Time-zone information for zones that flag winter as their daylight state and for switches
// at 24:00.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "platform/timezone.h"
#include "test_support/scoped_time_zone.h"

using namespace platform;

namespace {

using test_support::ScopedTimeZone;
using test_support::UnixTimeOf;

struct Rule {
  int month, week, weekday, hour;
};

void ExpectRule(const SystemTime& got, const Rule& want, const char* which) {
  EXPECT_EQ(got.wMonth, want.month) << which;
  EXPECT_EQ(got.wDay, want.week) << which;
  EXPECT_EQ(got.wDayOfWeek, want.weekday) << which;
  EXPECT_EQ(got.wHour, want.hour) << which;
}

struct IrishCase {
  const char* tz;
};

class WinterFlaggedZone : public ::testing::TestWithParam<IrishCase> {};

// Dublin's tz data flags winter (GMT) as the daylight state with a negative saving; the state
// with the larger offset (IST, summer) is daylight time all the same.
TEST_P(WinterFlaggedZone, SummerIsDaylightTimeWithTheLargerOffset) {
  ScopedTimeZone zone(GetParam().tz);
  TimeZoneInformation info;
  EXPECT_EQ(GetTimeZoneInformationAt(info, UnixTimeOf(2026, 12, 10, 12)), TIME_ZONE_ID_STANDARD);
  EXPECT_EQ(info.Bias, 0);
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.StandardName, "GMT");
  EXPECT_EQ(info.DaylightName, "IST");
  ExpectRule(info.DaylightDate, {3, 5, 0, 1}, "into daylight time");
  ExpectRule(info.StandardDate, {10, 5, 0, 2}, "back to standard time");
  EXPECT_EQ(GetTimeZoneInformationAt(info, UnixTimeOf(2026, 7, 1, 12)), TIME_ZONE_ID_DAYLIGHT);
}

INSTANTIATE_TEST_SUITE_P(Dublin, WinterFlaggedZone,
                         ::testing::Values(IrishCase{"Europe/Dublin"}, IrishCase{"IST-1GMT0,M10.5.0,M3.5.0/1"}));

TEST(TimeZoneRules, CasablancaSummerOffsetIsDaylightTime) {
  ScopedTimeZone zone("Africa/Casablanca");
  TimeZoneInformation info;
  const uint32_t state = GetTimeZoneInformationAt(info, UnixTimeOf(2026, 7, 1, 12));
  if (state == TIME_ZONE_ID_UNKNOWN) GTEST_SKIP() << "this tz data has no saving for Casablanca in 2026";
  EXPECT_EQ(state, TIME_ZONE_ID_DAYLIGHT);
  EXPECT_EQ(info.Bias, 0);
  EXPECT_EQ(info.DaylightBias, -60);
}

struct MidnightCase {
  const char* tz;
  Rule daylight, standard;
};

class MidnightSwitch : public ::testing::TestWithParam<MidnightCase> {};

// A switch on Saturday at 24:00 stays "Saturday 24:00": as "Sunday 00:00" it would fall a week
// early in years whose month starts on a Sunday. A true Sunday-midnight rule stays as it is.
TEST_P(MidnightSwitch, KeepsTheWeekdayTheZoneUses) {
  ScopedTimeZone zone(GetParam().tz);
  TimeZoneInformation info;
  ASSERT_NE(GetTimeZoneInformationAt(info, UnixTimeOf(2026, 6, 1, 12)), TIME_ZONE_ID_UNKNOWN);
  ExpectRule(info.DaylightDate, GetParam().daylight, "into daylight time");
  ExpectRule(info.StandardDate, GetParam().standard, "back to standard time");
}

INSTANTIATE_TEST_SUITE_P(
    Zones, MidnightSwitch,
    ::testing::Values(MidnightCase{"America/Santiago", {9, 1, 6, 24}, {4, 1, 6, 24}},
                      MidnightCase{"<-04>4<-03>,M9.1.6/24,M4.1.6/24", {9, 1, 6, 24}, {4, 1, 6, 24}},
                      MidnightCase{"<-04>4<-03>,M9.1.0/0,M4.1.0/0", {9, 1, 0, 0}, {4, 1, 0, 0}}));

}  // namespace
