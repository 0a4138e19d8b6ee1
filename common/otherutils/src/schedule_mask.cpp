#include "otherutils/schedule_mask.h"

#include <bitset>
#include <string>

namespace otherutils {

namespace {

constexpr int kSecondsPerDay = 86400;

// The values 0..upperBound whose digits the field mask allows. A mask that allows no value in
// range ("75" minutes) stands for what NextField wraps it to ("75" is 15). A field without
// characters stands for 0.
std::bitset<60> AllowedValues(std::string_view fieldMask, unsigned upperBound) {
  std::bitset<60> literal, wrapped;
  const unsigned span = upperBound + 1;
  unsigned count = 1;
  for (size_t i = 0; i < fieldMask.size(); ++i) count *= 10;
  for (unsigned x = 0; x < count; ++x) {
    bool fits = true;
    unsigned rest = x;
    for (auto it = fieldMask.rbegin(); it != fieldMask.rend(); ++it, rest /= 10)
      if (*it != '*' && static_cast<unsigned>(*it - '0') != rest % 10) fits = false;
    if (!fits) continue;
    if (x <= upperBound) literal.set(x);
    else if (x - span <= upperBound) wrapped.set(x - span);
  }
  return literal.any() ? literal : wrapped;
}

// The first second of the day at or after `from` whose fields the masks allow; -1 if none.
int FirstAllowedSecond(const std::bitset<60>& hours, const std::bitset<60>& minutes, const std::bitset<60>& seconds,
                       int from) {
  for (int t = from; t < kSecondsPerDay; ++t) {
    const int h = t / 3600, m = t / 60 % 60, s = t % 60;
    if (!hours[static_cast<size_t>(h)]) {
      t = (h + 1) * 3600 - 1;
      continue;
    }
    if (!minutes[static_cast<size_t>(m)]) {
      t = (t / 60 + 1) * 60 - 1;
      continue;
    }
    if (seconds[static_cast<size_t>(s)]) return t;
  }
  return -1;
}

}  // namespace

uint16_t NextField(std::string_view fieldMask, uint16_t value, uint16_t lowerBound, bool& carry,
                   uint16_t upperBound) {
  const unsigned span = static_cast<unsigned>(upperBound - lowerBound + 1);
  unsigned v = value;
  bool overflow = false;
  if (carry) {
    ++v;
    carry = false;
    if (v > upperBound) {
      v -= span;
      overflow = true;
    }
  }
  unsigned result = 0, weight = 1;
  for (auto it = fieldMask.rbegin(); it != fieldMask.rend(); ++it) {
    unsigned digit = (v % (weight * 10)) / weight;
    if (carry) {
      carry = digit == 9;
      digit = carry ? 0 : digit + 1;
    }
    unsigned chosen = digit;
    if (*it != '*') {
      if (*it < '0' || *it > '9')
        throw platform::EConvertError("'" + std::string(1, *it) + "' is not a valid integer value");
      chosen = static_cast<unsigned>(*it - '0');
      if (!carry) carry = chosen < digit;
    }
    result += chosen * weight;
    weight *= 10;
  }
  carry = carry || result < v;
  if (result > upperBound) {
    result -= span;
    carry = true;
  }
  carry = carry || overflow;
  return static_cast<uint16_t>(result);
}

platform::DateTime NextScheduleTime(std::string_view mask, platform::DateTime base) {
  if (mask == "**:**:**") return 0;
  auto field = [&](size_t from) { return from < mask.size() ? mask.substr(from, 2) : std::string_view(); };
  int hour, minute, second, ms;
  platform::DecodeTime(base, hour, minute, second, ms);
  bool carry = false;
  const uint16_t s = NextField(field(6), static_cast<uint16_t>(second), 0, carry, 59);
  const uint16_t m = NextField(field(3), static_cast<uint16_t>(minute), 0, carry, 59);
  const uint16_t h = NextField(field(0), static_cast<uint16_t>(hour), 0, carry, 23);
  double date = static_cast<double>(platform::SplitDateTime(base).days);
  if (carry) date += 1;
  // The digit-by-digit step can land on a moment the mask does not allow at all ("*5:00:00" at
  // 16:00 gives 01:00). A step that lands on an allowed moment keeps its result; otherwise the
  // result is the earliest allowed moment at or after the base (every moment the step passed
  // over is earlier than its own result, so none of them may be skipped). A mask that allows
  // none keeps the step's result.
  const auto hours = AllowedValues(field(0), 23), minutes = AllowedValues(field(3), 59),
             seconds = AllowedValues(field(6), 59);
  if (!(hours[h] && minutes[m] && seconds[s])) {
    double baseDate = static_cast<double>(platform::SplitDateTime(base).days);
    int next = FirstAllowedSecond(hours, minutes, seconds, hour * 3600 + minute * 60 + second);
    if (next < 0 && (next = FirstAllowedSecond(hours, minutes, seconds, 0)) >= 0) baseDate += 1;
    if (next >= 0) return baseDate + platform::EncodeTime(next / 3600, next / 60 % 60, next % 60, ms);
  }
  return date + platform::EncodeTime(h, m, s, ms);
}

}  // namespace otherutils
