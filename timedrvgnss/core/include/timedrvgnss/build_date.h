#pragma once
// The day this module was built: no receiver date before it can be right.
#include "platform/datetime.h"

namespace timedrvgnss {

platform::DateTime BuildDate();

}  // namespace timedrvgnss
