#pragma once
// The table as text for a terminal or a script: a header line and one line per row, columns
// separated by two spaces and padded, trouble first.
#include <string>
#include <vector>

#include "clock_table.h"

namespace clocks {

// "+4.500 s", "-0.120 s", "0 ms"; "-" when there is none.
std::string CorrectionText(int32_t ms);
// "12 s", "5 min", "3 h 05 min", "2 d 04 h".
std::string AgeText(double days);
std::string FormatTable(const std::vector<TClockRow>& rows);

}  // namespace clocks
