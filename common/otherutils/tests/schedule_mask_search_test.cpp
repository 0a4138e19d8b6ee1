// The schedule checked against a brute-force search over generated masks and base times: the
// answer is the digit-by-digit step's moment where the mask allows that moment, and otherwise
// the first second at or after the base that the mask allows. Either way it matches the mask,
// lies at or after the base, and keeps the base's milliseconds.
#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <random>
#include <string>
#include <vector>

#include "otherutils/schedule_mask.h"
#include "platform/datetime.h"

using otherutils::NextField;
using otherutils::NextScheduleTime;

namespace {

constexpr int kSecondsPerDay = 86400;
constexpr int kMasks = 1500;
constexpr int kRandomTimesPerMask = 60;

// The values of 0..upper whose two digits the two mask characters allow, read literally.
std::bitset<60> LiteralValues(const std::string& field, int upper) {
  std::bitset<60> out;
  for (int v = 0; v <= upper; ++v)
    if ((field[0] == '*' || field[0] - '0' == v / 10) && (field[1] == '*' || field[1] - '0' == v % 10)) out.set(v);
  return out;
}

// A mask with the seconds of the day it allows, and for each second the first allowed one at or
// after it (counted on into the next day).
struct SearchedMask {
  std::string text;
  std::vector<bool> allowed;
  std::vector<int> nextAllowed;
};

// False for a mask with a field that allows no value literally (those wrap; the table tests
// cover them) and for "**:**:**", which has no scheduled moment.
bool Search(const std::string& mask, SearchedMask& out) {
  if (mask == "**:**:**") return false;
  const auto hours = LiteralValues(mask.substr(0, 2), 23), minutes = LiteralValues(mask.substr(3, 2), 59),
             seconds = LiteralValues(mask.substr(6, 2), 59);
  if (hours.none() || minutes.none() || seconds.none()) return false;
  out.text = mask;
  out.allowed.assign(kSecondsPerDay, false);
  for (int t = 0; t < kSecondsPerDay; ++t) out.allowed[t] = hours[t / 3600] && minutes[t / 60 % 60] && seconds[t % 60];
  out.nextAllowed.assign(kSecondsPerDay + 1, 0);
  int first = 0;
  while (!out.allowed[first]) ++first;
  out.nextAllowed[kSecondsPerDay] = kSecondsPerDay + first;
  for (int t = kSecondsPerDay - 1; t >= 0; --t) out.nextAllowed[t] = out.allowed[t] ? t : out.nextAllowed[t + 1];
  return true;
}

// The step alone, field by field with its carries: the second counted from the base day's
// midnight.
int StepSecond(const std::string& mask, int second) {
  bool carry = false;
  const int s = NextField(mask.substr(6, 2), static_cast<uint16_t>(second % 60), 0, carry, 59);
  const int m = NextField(mask.substr(3, 2), static_cast<uint16_t>(second / 60 % 60), 0, carry, 59);
  const int h = NextField(mask.substr(0, 2), static_cast<uint16_t>(second / 3600), 0, carry, 23);
  return (carry ? kSecondsPerDay : 0) + h * 3600 + m * 60 + s;
}

std::string ClockText(int secondOfDay) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  return text;
}

TEST(ScheduleMaskSearch, AnswerIsTheStepWhereTheMaskAllowsItElseTheFirstAllowedSecond) {
  std::mt19937 random(20240517);
  const std::string digits = "0123456789";
  std::uniform_int_distribution<int> character(0, 14), anySecond(0, kSecondsPerDay - 1), anyMs(0, 999);
  const platform::DateTime baseDay = platform::EncodeDate(2024, 5, 17);
  int pairs = 0, mended = 0, failures = 0;
  for (int made = 0; made < kMasks && failures < 10;) {
    // A wildcard one time in three, otherwise a digit.
    std::string mask = "??:??:??";
    for (int i : {0, 1, 3, 4, 6, 7}) {
      const int c = character(random);
      mask[static_cast<size_t>(i)] = c < 5 ? '*' : digits[static_cast<size_t>(c - 5)];
    }
    SearchedMask searched;
    if (!Search(mask, searched)) continue;
    ++made;
    std::vector<int> bases{0, kSecondsPerDay - 1};
    for (int t : {searched.nextAllowed[0] % kSecondsPerDay, searched.nextAllowed[kSecondsPerDay / 2] % kSecondsPerDay}) {
      bases.push_back(t);
      bases.push_back((t + 1) % kSecondsPerDay);
    }
    for (int i = 0; i < kRandomTimesPerMask; ++i) bases.push_back(anySecond(random));
    for (int second : bases) {
      const int ms = anyMs(random);
      const platform::DateTime base = baseDay + platform::EncodeTime(second / 3600, second / 60 % 60, second % 60, ms);
      const platform::DayAndMs got = platform::SplitDateTime(NextScheduleTime(mask, base));
      const int step = StepSecond(mask, second);
      const bool stepAllowed = searched.allowed[static_cast<size_t>(step % kSecondsPerDay)];
      const int expected = stepAllowed ? step : searched.nextAllowed[static_cast<size_t>(second)];
      mended += !stepAllowed;
      ++pairs;
      const int64_t gotSecond = (got.days - static_cast<int64_t>(baseDay)) * kSecondsPerDay + got.ms / 1000;
      // Whatever rule chose it, the answer is allowed and never before the base.
      const bool fine = gotSecond == expected && got.ms % 1000 == ms && gotSecond >= second &&
                        searched.allowed[static_cast<size_t>(gotSecond % kSecondsPerDay)];
      if (!fine) {
        ++failures;
        ADD_FAILURE() << mask << " at " << ClockText(second) << "." << ms << " gave day +"
                      << got.days - static_cast<int64_t>(baseDay) << " " << ClockText(got.ms / 1000 % kSecondsPerDay)
                      << "." << got.ms % 1000 << ", expected day +" << expected / kSecondsPerDay << " "
                      << ClockText(expected % kSecondsPerDay);
      }
    }
  }
  // The generated pairs reach the mend, not only masks whose step always lands well.
  EXPECT_GT(mended, 0);
  RecordProperty("pairs", pairs);
}

}  // namespace
