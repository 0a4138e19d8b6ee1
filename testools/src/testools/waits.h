#pragma once
// The two waits of the date family.
#include <cstdint>

#include "testools/date_fields.h"

namespace testools {

// Whether `seconds` have passed on the local wall clock since `since`.
bool ItIsTimeout(int32_t seconds, DateTime since);
// Returns after `milliseconds` (at once for 0 or less). A thread with a message queue keeps
// serving it meanwhile, so a window thread that waits still dispatches its messages.
void ThreadWaiting(int32_t milliseconds);

}  // namespace testools
