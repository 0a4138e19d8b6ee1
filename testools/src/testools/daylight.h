#pragma once
// Daylight (summer) time of the computer's time zone, by the zone's two transition rules.
#include <cstdint>

#include "platform/timezone.h"
#include "testools/date_fields.h"

namespace testools {

// The instant a transition rule (month, week 1..5 with 5 = the last, weekday 0 = Sunday, time
// of day, hour 24 for the end of the day) names in `year`.
DateTime TransitionInstant(const platform::SystemTime& rule, int year);
// 1 when the value lies in daylight time of the zone described by `zone`, else 0; 0 for a zone
// without daylight time.
int32_t DaylightZoneOf(DateTime value, const platform::TimeZoneInformation& zone);
// The value moved from valueZone into zone (0 = standard, 1 = daylight time) by the daylight bias.
DateTime MoveBetweenZones(int32_t zone, int32_t valueZone, DateTime value, const platform::TimeZoneInformation& info);

int32_t GetSystemZone(DateTime value);
DateTime GetDatetimeByZone(int32_t zone, int32_t valueZone, DateTime value);

}  // namespace testools
