/*
 * Parses a millisecond setting and formats the journal texts for a filtered estimate, a
 * calibration result and a stalled sentence.
 */
#include "timedrvgnss/sentence_timing.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace timedrvgnss {

std::optional<double> ParseMilliseconds(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  size_t last = text.find_last_not_of(" \t");
  // Only spaces and tabs are trimmed, and text made only of them holds no number.
  if (first == std::string::npos) return std::nullopt;
  std::string number = text.substr(first, last - first + 1);
  for (char& c : number)
    if (c == ',') c = '.';  // a decimal comma, as an operator with a comma locale writes it
  // from_chars takes no leading plus, so one is dropped: "+12,5" becomes 12.5.
  if (!number.empty() && number[0] == '+') number.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Trailing characters, a range error, infinity or NaN each reject the whole text, so "12ms"
  // gives no value.
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string EstimateText(const TSampleEstimate& estimate) {
  char text[96];
  // The offset is printed negated, with an explicit sign and one decimal place.
  std::snprintf(text, sizeof text, "по фильтру: %+.1f мс, образцов %zu из %zu", -estimate.OffsetMs, estimate.Used,
                estimate.Total);
  return text;
}

std::string CalibrationText(double medianDelayMs, size_t samples) {
  char text[128];
  std::snprintf(text, sizeof text, "медиана задержки приемника %.1f мс по %zu образцам (значение для ReceiverDelayMs)",
                medianDelayMs, samples);
  return text;
}

std::string StallText(double measuredMs, double lineMs) {
  char text[128];
  std::snprintf(text, sizeof text, "предложение шло по линии %.1f мс, а должно %.1f мс, не использовано", measuredMs,
                lineMs);
  return text;
}

}  // namespace timedrvgnss
