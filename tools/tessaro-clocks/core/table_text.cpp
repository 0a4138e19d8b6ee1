/*
 * Renders table rows as aligned plain text. Each row is first turned into strings: corrections in
 * signed seconds and ages in the largest fitting unit. Column widths are the widest cell, counted
 * in UTF-8 code points so that non-ASCII names line up. Every column except the last is padded to
 * its width plus two spaces.
 */
#include "table_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/utf8.h"

namespace clocks {

namespace {

// Counts code points, not bytes, and relies on DecodeUtf8 to advance `i` past each one; each code
// point is taken as one column.
size_t Width(const std::string& text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size();) {
    platform::DecodeUtf8(text, i);
    ++chars;
  }
  return chars;
}

}  // namespace

std::string CorrectionText(int32_t ms) {
  // Zero is written as "0 ms"; other values as signed seconds with three decimals, so -120 gives
  // "-0.120 s".
  if (ms == 0) return "0 ms";
  char text[32];
  std::snprintf(text, sizeof text, "%+.3f s", ms / 1000.0);
  return text;
}

std::string AgeText(double days) {
  // Rounded to whole seconds first. For example, 2.1667 days is 187200 s, giving 2 days and 187200
  // / 3600 % 24 = 4 hours: "2 d 04 h".
  const auto seconds = static_cast<int64_t>(std::llround(days * 86400));
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(seconds));
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "%lld min", static_cast<long long>(seconds / 60));
  } else if (seconds < 86400) {
    std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld d %02lld h", static_cast<long long>(seconds / 86400),
                  static_cast<long long>(seconds / 3600 % 24));
  }
  return text;
}

std::string FormatTable(const std::vector<TClockRow>& rows) {
  std::vector<std::vector<std::string>> cells;
  cells.push_back({"STATE", "COMPUTER", "SOURCE", "LAST", "MAX 1H", "MAX 24H", "REFUSALS", "DEVICE", "AGE",
                   "LAST EVENT"});
  for (const TClockRow& r : rows) {
    cells.push_back({TroubleName(r.Trouble), r.Computer, clockevents::SourceName(r.Source),
                     r.HasCorrection ? CorrectionText(r.LastCorrectionMs) : "-",
                     r.HasCorrection ? CorrectionText(r.LargestHourMs) : "-",
                     r.HasCorrection ? CorrectionText(r.LargestDayMs) : "-", std::to_string(r.RefusalsDay),
                     DeviceStateName(r.Device), AgeText(r.AgeDays), clockevents::OutcomeName(r.LastOutcome)});
  }
  std::vector<size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells)
    for (size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Width(line[c]));
  std::string out;
  for (const auto& line : cells) {
    std::string text;
    for (size_t c = 0; c < line.size(); ++c) {
      text += line[c];
      // The last column gets no padding, so lines have no trailing spaces; a 5-wide "STALE" under
      // "STATE" is followed by two spaces.
      if (c + 1 < line.size()) text += std::string(widths[c] - Width(line[c]) + 2, ' ');
    }
    out += text + "\n";
  }
  // The header is still printed with no rows, followed by this note.
  if (rows.empty()) out += "(no clock events yet)\n";
  return out;
}

}  // namespace clocks
