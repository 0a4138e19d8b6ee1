#include "wire/calendar_date.h"

#include <cmath>
#include <cstring>

namespace eventlink {

namespace {

// 0001-01-01 and the day after 9999-12-31: the range the calendar form can carry.
constexpr double kFirstDay = -693593.0;
constexpr double kEndDay = 2958466.0;
// The same as whole day counts, compared without a conversion.
constexpr int64_t kFirstDayCount = -693593;
constexpr int64_t kEndDayCount = 2958466;
static_assert(kFirstDayCount == kFirstDay && kEndDayCount == kEndDay);
constexpr uint32_t kMsPerSecond = 1000;

// Events of one stream mostly fall on the same day: the calendar arithmetic is done once for
// it. Two days are kept, since an event's times may alternate between two (a sender that
// leaves Time2 at 0 sends today and 1899-12-30 with every event). Per thread, as the codec
// runs on several.
struct DayCache {
  // Far from any millisecond count a date has (below 2^50): no count falls in its second.
  static constexpr int64_t kNoSecond = int64_t(1) << 60;
  struct Day {
    int64_t days = INT64_MIN;
    uint32_t dateBytes = 0;        // day, month, year (16 bits)
    uint32_t second = UINT32_MAX;  // of the day, whose bytes follow
    uint32_t timeBytes = 0;        // hour, minute, second
    // The second as whole milliseconds since the epoch, where it starts, and the first seven
    // bytes of every time in it (the low byte of the milliseconds left 0). Kept for days from
    // the epoch on only, where a day's milliseconds count up with the time.
    int64_t secondStartMs = kNoSecond;
    uint64_t secondHead = 0;
  };
  Day entries[2];
  uint8_t replace = 0;  // the entry a new day takes
};

struct LastDate {
  uint64_t head = 0;
  uint8_t tail = 0;
  bool valid = false;
  platform::DateTime value = 0;
};

}  // namespace

namespace {

// platform::SplitDateTime without the library call (the caller has checked the range).
inline platform::DayAndMs Split(platform::DateTime value) {
  const int64_t total = platform::WholeMsOf(value);
  constexpr int64_t kMsPerDayInt = 86400000;
  platform::DayAndMs r;
  r.days = total / kMsPerDayInt;
  const int64_t ms = total % kMsPerDayInt;
  r.ms = static_cast<int32_t>(ms < 0 ? -ms : ms);
  return r;
}

// Also false for NaN; a value inside passes the product to Split well below 2^53.
inline bool RoughlyInRange(platform::DateTime value) { return value >= kFirstDay - 1 && value <= kEndDay + 1; }

}  // namespace

static bool DecodeCalendarFields(const uint8_t* bytes, platform::DateTime& value);

static_assert(kFirstDay + 1 == -693592.0 && kEndDay - 1 == 2958465.0, "HasCalendarForm's inner range");

bool HasCalendarFormNearEdge(platform::DateTime value) {
  if (!RoughlyInRange(value)) return false;
  const platform::DayAndMs split = Split(value);
  return split.days >= kFirstDayCount && split.days < kEndDayCount;
}

void EncodeCalendarDate(platform::DateTime value, uint8_t* bytes) {
  const CalendarDateBytes date = EncodeCalendarDateBytes(value);
  std::memcpy(bytes, &date.head, 8);
  bytes[8] = date.tail;
}

CalendarDateBytes EncodeCalendarDateBytes(platform::DateTime value) {
  // Checked after rounding to the millisecond, which may carry into the next day.
  if (!RoughlyInRange(value)) throw platform::EConvertError("Invalid argument to date encode");
  thread_local DayCache days;
  // Times of one stream mostly fall in the second of the one before: only the milliseconds
  // change, and no division is needed to find the day and the second. (A cached second lies
  // inside the calendar's range.)
  const int64_t total = platform::WholeMsOf(value);
  for (const DayCache::Day& entry : days.entries) {
    const uint64_t ms = uint64_t(total) - uint64_t(entry.secondStartMs);
    if (ms < kMsPerSecond) return {entry.secondHead | (ms << 56), static_cast<uint8_t>(ms >> 8)};
  }
  const platform::DayAndMs split = Split(value);
  if (split.days < kFirstDayCount || split.days >= kEndDayCount)
    throw platform::EConvertError("Invalid argument to date encode");
  DayCache::Day* cache = &days.entries[0];
  if (cache->days != split.days) {
    cache = &days.entries[1];
    if (cache->days != split.days) {
      cache = &days.entries[days.replace];
      days.replace ^= 1;
      // A whole day count splits into itself, so this is the date of `value`.
      int year = 0, month = 0, day = 0;
      platform::DecodeDate(static_cast<double>(split.days), year, month, day);
      cache->days = split.days;
      cache->dateBytes = uint32_t(day & 0xFF) | (uint32_t(month & 0xFF) << 8) | (uint32_t(year & 0xFFFF) << 16);
      cache->second = UINT32_MAX;
    }
  }
  // Dates of one stream mostly share their second too: only the milliseconds change.
  const auto t = static_cast<uint32_t>(split.ms);
  const uint32_t second = t / kMsPerSecond;
  const uint32_t ms = t - second * kMsPerSecond;
  if (second != cache->second) {
    cache->second = second;
    cache->timeBytes = (second / 3600) | ((second / 60 % 60) << 8) | ((second % 60) << 16);
    cache->secondHead = cache->dateBytes | (uint64_t(cache->timeBytes) << 32);
    cache->secondStartMs = total >= 0 ? total - ms : DayCache::kNoSecond;
  }
  // Day, month, year, hour, minute, second and the low byte of the milliseconds as one word.
  return {cache->secondHead | (uint64_t(ms & 0xFF) << 56), static_cast<uint8_t>((ms >> 8) & 0x7F)};
}

bool DecodeCalendarDate(const uint8_t* bytes, platform::DateTime& value) {
  // The dates of one event are often the same bytes (Time3 is Time2): the last one is kept.
  thread_local LastDate last;
  uint64_t head;
  std::memcpy(&head, bytes, 8);
  if (last.valid && head == last.head && bytes[8] == last.tail) {
    value = last.value;
    return true;
  }
  if (!DecodeCalendarFields(bytes, value)) return false;
  last = LastDate{head, bytes[8], true, value};
  return true;
}

static bool DecodeCalendarFields(const uint8_t* bytes, platform::DateTime& value) {
  thread_local CalendarDayCache days;
  return DecodeCalendarDate(bytes, value, days);
}

}  // namespace eventlink
