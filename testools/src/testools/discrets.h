#pragma once
// Discrets: stepping a date-time by a discret, aligning it to a discret's boundary, the length
// of a discret and the number of discrets between two date-times. A count of 0 is the caller's
// error: the unit alignments raise EDivByZero, counting raises EDivByZero (calendar kinds) or
// EZeroDivide / EInvalidOp (the others).
#include <cstdint>

#include "TesTools.h"
#include "testools/date_fields.h"

namespace testools {

DateTime IncDiscret(DateTime value, const TDiscret& discret);
DateTime DecDiscret(DateTime value, const TDiscret& discret);

// Cut down to a multiple of n units; with roundUp the first boundary at or after the value.
DateTime CorrectDateForYears(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForQuarters(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForMonths(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForDays(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForMinutes(DateTime value, int32_t n, bool roundUp);  // within the hour
DateTime CorrectDateForSeconds(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForMilliseconds(DateTime value, int32_t n, bool roundUp);
DateTime CorrectDateForDiscret(DateTime value, const TDiscret& discret, bool roundUp);

DateTime DiscretToDateTime(const TDiscret& discret);
// Whole discrets from start to end, negative when end precedes start; saturates at the
// limits of a 32-bit number.
int32_t DiscretsInInterval(const TDiscret& discret, DateTime start, DateTime end);

}  // namespace testools
