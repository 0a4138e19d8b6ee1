#pragma once
// The 9-byte calendar form of a date-time on the wire: day, month, year (16 bits), hour,
// minute, second, milliseconds (15 bits; the top bit is a flag nobody uses).
#include <cstddef>
#include <cstdint>

#include "platform/datetime.h"

namespace eventlink {

inline constexpr size_t kCalendarDateBytes = 9;

// Throws platform::EConvertError for a value outside 0001-01-01 .. 9999-12-31 after rounding
// to the millisecond; `bytes` is then untouched.
void EncodeCalendarDate(platform::DateTime value, uint8_t* bytes);
// The same nine bytes as values: the first eight as one little-endian word, then the last.
struct CalendarDateBytes {
  uint64_t head;
  uint8_t tail;
};
CalendarDateBytes EncodeCalendarDateBytes(platform::DateTime value);
// Whether EncodeCalendarDate takes the value (finite and inside that range). A value a day or
// more inside the range is answered at once; rounding cannot take it out.
bool HasCalendarFormNearEdge(platform::DateTime value);
inline bool HasCalendarForm(platform::DateTime value) {
  return (value >= -693592.0 && value <= 2958465.0) || HasCalendarFormNearEdge(value);
}
// False for fields that name no date or time.
bool DecodeCalendarDate(const uint8_t* bytes, platform::DateTime& value);

// The two days a run of dates decoded last (each one's four bytes as one word, and its value),
// so that the calendar arithmetic is done once per day: two, because an event's times may
// alternate between two days (a sender that leaves Time2 at 0 sends every event with today and
// 1899-12-30).
struct CalendarDayCache {
  struct Day {
    uint32_t key = 0xFFFFFFFFu;  // month 255: no date has these bytes
    bool valid = false;
    platform::DateTime value = 0;
  };
  Day days[2];
  uint8_t replace = 0;  // the entry a new day takes
};

// DecodeCalendarDate inline, for the event decoder's loop.
inline bool DecodeCalendarDate(const uint8_t* bytes, platform::DateTime& value, CalendarDayCache& cache) {
  uint32_t key;
  __builtin_memcpy(&key, bytes, 4);
  const CalendarDayCache::Day* day = &cache.days[0];
  if (key != day->key) {
    day = &cache.days[1];
    if (key != day->key) {
      CalendarDayCache::Day& entry = cache.days[cache.replace];
      cache.replace ^= 1;
      entry.key = key;
      entry.valid = platform::TryEncodeDate(bytes[2] | (bytes[3] << 8), bytes[1], bytes[0], entry.value);
      day = &entry;
    }
  }
  const uint32_t hour = bytes[4], minute = bytes[5], second = bytes[6];
  const uint32_t ms = (bytes[7] | (uint32_t(bytes[8]) << 8)) & 0x7FFF;
  if (!day->valid || hour > 23 || minute > 59 || second > 59 || ms > 999) return false;
  // platform::EncodeTime, summed exactly in integers: every partial sum is below 2^53.
  const platform::DateTime time =
      static_cast<double>(hour * 3600000 + minute * 60000 + second * 1000 + ms) / platform::kMsPerDay;
  // As EncodeDateTime: the time of day counts away from the epoch on either side of it.
  value = day->value >= 0 ? day->value + time : day->value - time;
  return true;
}

}  // namespace eventlink
