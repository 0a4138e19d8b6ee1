#pragma once
// Numbers by the family's display patterns: "0" a digit always shown, "#" a digit shown only
// when significant, "." the decimal point; the value is rounded to the digits shown.
#include <string>

namespace timedrvgnss {

std::string FormatFloat(const std::string& pattern, double value);
// A decimal number as the operator types it ("55.75", "-3", " 12.5 "); throws
// std::invalid_argument with the runtime's message for anything else.
double StrToFloat(const std::string& text);

}  // namespace timedrvgnss
