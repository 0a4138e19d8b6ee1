// Stepping, aligning, measuring and counting discrets.
#include <gtest/gtest.h>

#include <cmath>

#include "TesTools.h"
#include "platform/datetime.h"

namespace {

using platform::EncodeDateTime;

// Builds a date-time value from calendar fields through EncodeDateTime; hours down to milliseconds
// default to zero, so At(2024, 5, 5) is midnight of that day.
double At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return EncodeDateTime(y, mo, d, h, mi, s, ms);
}

// Makes a TDiscret from a kind, a count and the NoAlign flag; NoAlign defaults to 0, and the
// alignment cases below show that a nonzero flag leaves the date as it is.
TDiscret Discret(uint8_t kind, int32_t count, uint8_t noAlign = 0) {
  TDiscret d;
  d.Kind = kind;
  d.Count = count;
  d.NoAlign = noAlign;
  return d;
}

// Dates are compared as ISO text so that a failing case prints readable dates, down to the
// milliseconds, rather than raw doubles.
std::string Text(double value) { return platform::DateTimeToIsoText(value); }

}  // namespace

// Each step moves a calendar unit by n and clamps the day to the last day of the target month when
// that day does not exist; the time of day is kept. For example, 2024-01-31 plus one month gives
// 2024-02-29.
TEST(DateArithmetic, CalendarStepsClampTheDayAndKeepTheTime) {
  struct Case {
    double from;
    // The step functions change the date in place, which is why the loop first copies c.from into
    // a local.
    void (*step)(double&, int32_t);
    int32_t n;
    double expected;
  } cases[] = {
      {At(2024, 1, 31, 10, 15), IncMonth, 1, At(2024, 2, 29, 10, 15)},
      {At(2023, 3, 31, 23, 59, 59), IncMonth, -1, At(2023, 2, 28, 23, 59, 59)},
      {At(2023, 11, 30), IncMonth, 14, At(2025, 1, 30)},
      {At(2023, 1, 15), IncMonth, -13, At(2021, 12, 15)},
      {At(2024, 2, 29, 6), IncYear, 1, At(2025, 2, 28, 6)},
      {At(2024, 5, 31), IncQuarter, -1, At(2024, 2, 29)},
      {At(2024, 5, 31, 12), IncDay, -40, At(2024, 4, 21, 12)},
  };
  for (const Case& c : cases) {
    double date = c.from;
    c.step(date, c.n);
    EXPECT_EQ(Text(date), Text(c.expected)) << Text(c.from) << " by " << c.n;
  }
  // One month past 9999-12 is outside the encodable range and throws EConvertError; the next check
  // shows that the date passed by reference is left untouched.
  double date = At(9999, 12, 1);
  EXPECT_THROW(IncMonth(date, 1), EConvertError);
  EXPECT_EQ(date, At(9999, 12, 1)) << "a failed step leaves the date alone";
}

TEST(DateArithmetic, MinuteStepsRoundToWholeSecondsAndSecondStepsDoNot) {
  // Minute steps round the result to whole seconds at the 995 ms mark: 10:00:00.996 plus one
  // minute gives 10:01:01.000, while .994 gives 10:01:00.000.
  double date = At(2024, 3, 15, 10, 0, 0, 996);
  IncDiscret(date, Discret(dkMinute, 1));
  EXPECT_EQ(Text(date), "2024-03-15 10:01:01.000");
  date = At(2024, 3, 15, 10, 0, 0, 994);
  IncDiscret(date, Discret(dkMinute, 1));
  EXPECT_EQ(Text(date), "2024-03-15 10:01:00.000");
  date = At(2024, 3, 15, 10, 0, 0, 994);
  // A second step adds exactly one second and keeps the .994 fraction.
  IncDiscret(date, Discret(dkSecond, 1));
  EXPECT_EQ(Text(date), "2024-03-15 10:00:01.994");
  date = At(2024, 3, 15, 10, 0, 0, 994);
  // Hour steps also round: 10:00:00.994 plus two hours gives 12:00:00.000.
  IncDiscret(date, Discret(dkHour, 2));
  EXPECT_EQ(Text(date), "2024-03-15 12:00:00.000");
  // DecDiscret steps backwards, so one quarter before 15 March 2024 is 15 December 2023.
  DecDiscret(date, Discret(dkQuarter, 1));
  EXPECT_EQ(Text(date), "2023-12-15 12:00:00.000");
  IncDiscret(date, Discret(dkMillisecond, 250));
  EXPECT_EQ(Text(date), "2023-12-15 12:00:00.250");
  // dkWhole and the unknown kinds 9 and 255 leave the date unchanged, whatever the count.
  for (uint8_t kind : {uint8_t{dkWhole}, uint8_t{9}, uint8_t{255}}) {
    double unchanged = date;
    IncDiscret(unchanged, Discret(kind, 5));
    EXPECT_EQ(unchanged, date) << int(kind);
  }
  EXPECT_EQ(RoundDateTime(At(2024, 1, 1, 0, 0, 59, 995)), At(2024, 1, 1, 0, 1, 0));
  EXPECT_EQ(RoundDateTime(At(2024, 1, 1, 0, 0, 59, 994)), At(2024, 1, 1, 0, 0, 59));
}

// Without roundUp, the date is cut down to the start of its interval; with roundUp, it moves to
// the next boundary unless it already lies on one. Ten-day intervals put 2024-05-05 14:00 between
// 04-30 and 05-10, so boundaries are counted from a fixed origin and not from the start of the
// month. Three-month boundaries fall on March, June, September and December. NoAlign, a zero count
// and unknown kind 42 all leave the date unchanged.
TEST(DateArithmetic, AlignmentCutsDownOrRoundsUpToTheBoundary) {
  struct Case {
    TDiscret discret;
    double from;
    bool roundUp;
    double expected;
  } cases[] = {
      {Discret(dkMinute, 5), At(2024, 5, 5, 10, 7, 30), false, At(2024, 5, 5, 10, 5)},
      {Discret(dkMinute, 5), At(2024, 5, 5, 10, 7, 30), true, At(2024, 5, 5, 10, 10)},
      {Discret(dkMinute, 5), At(2024, 5, 5, 10, 5), false, At(2024, 5, 5, 10, 5)},
      {Discret(dkMinute, 5), At(2024, 5, 5, 10, 5), true, At(2024, 5, 5, 10, 5)},
      {Discret(dkDay, 10), At(2024, 5, 5, 14), false, At(2024, 4, 30)},
      {Discret(dkDay, 10), At(2024, 5, 5, 14), true, At(2024, 5, 10)},
      {Discret(dkDay, 1), At(2024, 5, 5), true, At(2024, 5, 5)},
      {Discret(dkMonth, 3), At(2024, 5, 5, 14), false, At(2024, 3, 1)},
      {Discret(dkMonth, 3), At(2024, 5, 5, 14), true, At(2024, 6, 1)},
      {Discret(dkMonth, 3), At(2024, 1, 20), false, At(2023, 12, 1)},
      {Discret(dkQuarter, 2), At(2024, 5, 5), false, At(2024, 4, 1)},
      {Discret(dkQuarter, 2), At(2024, 5, 5), true, At(2024, 10, 1)},
      {Discret(dkYear, 10), At(2024, 5, 5), false, At(2020, 1, 1)},
      {Discret(dkYear, 1), At(2024, 1, 1), true, At(2024, 1, 1)},
      {Discret(dkYear, 1), At(2024, 1, 1, 0, 0, 0, 1), true, At(2025, 1, 1)},
      {Discret(dkHour, 1), At(2024, 5, 5, 10, 30), true, At(2024, 5, 5, 11)},
      {Discret(dkSecond, 15), At(2024, 5, 5, 10, 30, 31, 5), false, At(2024, 5, 5, 10, 30, 30)},
      {Discret(dkSecond, 15), At(2024, 5, 5, 10, 30, 31, 5), true, At(2024, 5, 5, 10, 30, 45)},
      {Discret(dkMillisecond, 100), At(2024, 5, 5, 10, 30, 31, 250), true, At(2024, 5, 5, 10, 30, 31, 300)},
      {Discret(dkWhole, 0), At(2024, 5, 5, 10), true, 2.0},
      {Discret(dkWhole, 0, 1), At(2024, 5, 5, 10), false, At(2024, 5, 5, 10)},
      {Discret(dkMinute, 5, 1), At(2024, 5, 5, 10, 7), true, At(2024, 5, 5, 10, 7)},
      {Discret(dkMinute, 0), At(2024, 5, 5, 10, 7), true, At(2024, 5, 5, 10, 7)},
      {Discret(42, 3), At(2024, 5, 5, 10, 7), true, At(2024, 5, 5, 10, 7)},
  };
  for (const Case& c : cases) {
    double date = c.from;
    CorrectDateForDiscret(date, c.discret, c.roundUp);
    // The message names the kind, the count, the start date and the direction, so that a failing
    // row can be found in the table.
    EXPECT_EQ(Text(date), Text(c.expected)) << "kind " << int(c.discret.Kind) << " count " << c.discret.Count
                                            << " from " << Text(c.from) << (c.roundUp ? " up" : "");
  }
}

// Unlike CorrectDateForDiscret, which ignores a zero count, each per-unit aligner throws
// EDivByZero when asked for zero units.
TEST(DateArithmetic, UnitAlignmentsRefuseZeroUnits) {
  // All of the aligners share the signature (date, units, roundUp), so they fit in one array of
  // function pointers.
  void (*const alignments[])(double&, int32_t, bool) = {CorrectDateForYears,   CorrectDateForQuarters,
                                                        CorrectDateForMonths,  CorrectDateForDays,
                                                        CorrectDateForMinutes, CorrectDateForSeconds};
  for (auto align : alignments) {
    double date = At(2024, 5, 5);
    EXPECT_THROW(align(date, 0, false), EDivByZero);
  }
}

// The length is a calendar span measured from day zero, so one month is 31 days, two months are
// 62, twelve months and one year are 365, and a quarter is 90. dkWhole and unknown kind 200 count
// as seconds, so 2 gives 2/86400.
TEST(DateArithmetic, DiscretLengthsRunFromDayZero) {
  struct Case {
    TDiscret discret;
    double expected;
  } cases[] = {
      {Discret(dkDay, 1), 1.0},        {Discret(dkHour, 1), 1.0 / 24},      {Discret(dkMonth, 1), 31.0},
      {Discret(dkMonth, 2), 62.0},     {Discret(dkMonth, 12), 365.0},       {Discret(dkQuarter, 1), 90.0},
      {Discret(dkYear, 1), 365.0},     {Discret(dkMinute, 90), 90 / 1440.0}, {Discret(dkSecond, 30), 30 / 86400.0},
      {Discret(dkWhole, 2), 2 / 86400.0}, {Discret(200, 2), 2 / 86400.0},
      {Discret(dkMillisecond, 5), 5 / 86400000.0},
      // Only the low 16 bits of the count, unsigned, make the length.
      {Discret(dkDay, 0x10003), 3.0},  {Discret(dkSecond, -1), 65535 / 86400.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DiscretToDateTime(c.discret), c.expected) << int(c.discret.Kind) << " x " << c.discret.Count;
  }
  // A span of 9000 years from day zero leaves the calendar range and throws EConvertError.
  EXPECT_THROW(DiscretToDateTime(Discret(dkYear, 9000)), EConvertError);
}

// Whole discrets are counted between the two dates, and the sign follows their order. Months count
// calendar months, so Jan 31 to Mar 1 gives 2 while Jan 1 to Jan 31 gives 0. Day spans truncate
// toward zero: 5.9 days over 2-day steps gives 2, or -2 when reversed. 59.999 s gives 59 whole
// seconds. Unknown kind 77 counts as seconds, giving 60 in a minute.
TEST(DateArithmetic, CountingDiscretsBetweenTwoDates) {
  struct Case {
    TDiscret discret;
    double start, end;
    int32_t expected;
  } cases[] = {
      {Discret(dkMonth, 1), At(2024, 1, 31), At(2024, 3, 1), 2},
      {Discret(dkMonth, 1), At(2024, 1, 1), At(2024, 1, 31), 0},
      {Discret(dkMonth, 1), At(2024, 3, 1), At(2024, 1, 31), -2},
      {Discret(dkDay, 2), 0.0, 5.9, 2},
      {Discret(dkDay, 2), 5.9, 0.0, -2},
      {Discret(dkQuarter, 1), At(2023, 12, 31), At(2024, 4, 1), 2},
      {Discret(dkYear, 2), At(2020, 12, 31), At(2024, 1, 1), 2},
      {Discret(dkHour, 1), At(2024, 1, 1, 10), At(2024, 1, 1, 11), 1},
      {Discret(dkMinute, 15), At(2024, 1, 1, 10), At(2024, 1, 1, 11), 4},
      {Discret(dkSecond, 1), At(2024, 1, 1, 10), At(2024, 1, 1, 10, 0, 59, 999), 59},
      {Discret(dkMillisecond, 10), At(2024, 1, 1, 10), At(2024, 1, 1, 10, 0, 1), 100},
      {Discret(77, 1), At(2024, 1, 1, 10), At(2024, 1, 1, 10, 1), 60},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DiscretsInInterval(c.discret, c.start, c.end), c.expected)
        << int(c.discret.Kind) << " from " << Text(c.start) << " to " << Text(c.end);
  }
  // A zero count fails in different ways: month counting raises an integer EDivByZero, a nonzero
  // day span over zero raises EZeroDivide, and 0/0 raises EInvalidOp.
  EXPECT_THROW(DiscretsInInterval(Discret(dkMonth, 0), 1, 2), EDivByZero);
  EXPECT_THROW(DiscretsInInterval(Discret(dkDay, 0), 1, 2), EZeroDivide);
  EXPECT_THROW(DiscretsInInterval(Discret(dkDay, 0), 1, 1), EInvalidOp);
}

TEST(DateArithmetic, FieldsAndFirstDays) {
  const double date = At(2024, 8, 17, 13, 45, 10);
  EXPECT_EQ(GetYear(date), 2024);
  EXPECT_EQ(GetMonth(date), 8);
  EXPECT_EQ(ExtractMonth(date), 8);
  EXPECT_EQ(GetDay(date), 17);
  // August lies in the third quarter; QuarterForMonth maps months to quarters directly, so 12
  // gives 4.
  EXPECT_EQ(GetQuarter(date), 3);
  EXPECT_EQ(QuarterForMonth(12), 4);
  EXPECT_EQ(CutTime(date), At(2024, 8, 17));
  double d = date;
  SetFirstDayOfFirstMonthOfQuarter(d);
  EXPECT_EQ(d, At(2024, 7, 1));
  // The previous month's first day is returned at midnight, so both the day and the 08:00 time are
  // dropped.
  d = At(2024, 3, 31, 8);
  SetFirstDayOfPrevMonth(d);
  EXPECT_EQ(d, At(2024, 2, 1));
  d = date;
  SetFirstDayOfYear(d);
  EXPECT_EQ(d, At(2024, 1, 1));
  EXPECT_EQ(DateTimeToSeconds(0.5), 43200);
  // DateTimeToSeconds rounds to the nearest whole second: 1.6 s gives 2 and 1.4 s gives 1.
  // At(1900, 1, 1) lies two days after day zero.
  EXPECT_EQ(DateTimeToSeconds(At(1900, 1, 1, 0, 0, 1, 600)), 2 * 86400 + 2);
  EXPECT_EQ(DateTimeToSeconds(At(1900, 1, 1, 0, 0, 1, 400)), 2 * 86400 + 1);
  EXPECT_DOUBLE_EQ(DateTimeToDoubleSeconds(0.5), 43200.0);
  // AddSeconds takes the seconds first and the date second.
  EXPECT_EQ(AddSeconds(90, At(2024, 1, 1)), At(2024, 1, 1) + 90 / 86400.0);

  // Gregorian leap rules apply: 2100 is not a leap year and 2000 is. Year 0, month 13 and April 31
  // are all rejected.
  EXPECT_TRUE(DateIsCorrect(2024, 2, 29));
  EXPECT_FALSE(DateIsCorrect(2100, 2, 29));
  EXPECT_TRUE(DateIsCorrect(2000, 2, 29));
  EXPECT_FALSE(DateIsCorrect(0, 1, 1));
  EXPECT_FALSE(DateIsCorrect(2024, 13, 1));
  EXPECT_FALSE(DateIsCorrect(2024, 4, 31));
  // Hours must be 0 to 23 and milliseconds 0 to 999.
  EXPECT_TRUE(TimeIsCorrect(23, 59, 59, 999));
  EXPECT_FALSE(TimeIsCorrect(24, 0, 0, 0));
  EXPECT_FALSE(TimeIsCorrect(0, 0, 0, 1000));
}
