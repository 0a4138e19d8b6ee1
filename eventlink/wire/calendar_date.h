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
// Whether EncodeCalendarDate takes the value (finite and inside that range). A value a day or
// more inside the range is answered at once; rounding cannot take it out.
bool HasCalendarFormNearEdge(platform::DateTime value);
inline bool HasCalendarForm(platform::DateTime value) {
  return (value >= -693592.0 && value <= 2958465.0) || HasCalendarFormNearEdge(value);
}
// False for fields that name no date or time.
bool DecodeCalendarDate(const uint8_t* bytes, platform::DateTime& value);

// The day a run of dates decoded last (its four bytes as one word, and its value), so that
// the calendar arithmetic is done once per day.
struct CalendarDayCache {
  uint32_t key = 0xFFFFFFFFu;  // month 255: no date has these bytes
  bool valid = false;
  platform::DateTime value = 0;
};

// DecodeCalendarDate inline, for the event decoder's loop.
inline bool DecodeCalendarDate(const uint8_t* bytes, platform::DateTime& value, CalendarDayCache& days) {
  uint32_t key;
  __builtin_memcpy(&key, bytes, 4);
  if (key != days.key) {
    days.key = key;
    days.valid = platform::TryEncodeDate(bytes[2] | (bytes[3] << 8), bytes[1], bytes[0], days.value);
  }
  const uint32_t hour = bytes[4], minute = bytes[5], second = bytes[6];
  const uint32_t ms = (bytes[7] | (uint32_t(bytes[8]) << 8)) & 0x7FFF;
  if (!days.valid || hour > 23 || minute > 59 || second > 59 || ms > 999) return false;
  // platform::EncodeTime, summed exactly in integers: every partial sum is below 2^53.
  const platform::DateTime time =
      static_cast<double>(hour * 3600000 + minute * 60000 + second * 1000 + ms) / platform::kMsPerDay;
  // As EncodeDateTime: the time of day counts away from the epoch on either side of it.
  value = days.value >= 0 ? days.value + time : days.value - time;
  return true;
}

}  // namespace eventlink
