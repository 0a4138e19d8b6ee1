#pragma once
// Pieces of the timed reception: arrival ticks on the steady clock, and the texts the journal and
// the window show for a filtered setting and for a calibration.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "timedrvgnss/sample_filter.h"

namespace timedrvgnss {

// Arrival ticks of the timed reception: steady-clock milliseconds.
inline double SteadyMs(std::chrono::steady_clock::time_point at) {
  return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}
inline double SteadyNowMs() { return SteadyMs(std::chrono::steady_clock::now()); }

// A sentence processed this long after its LF arrived (or "before" it) has a wrong arrival
// time; it is not used. ms.
inline constexpr double kMaxSinceLfMs = 5000;
// Samples a calibration report takes at least.
inline constexpr size_t kMinCalibrationSamples = 5;

// A number of milliseconds as the settings file holds it ("100", "100.25", "-3,5"); none when
// it does not parse whole or is not finite.
std::optional<double> ParseMilliseconds(const std::string& text);

// "по фильтру: +1.3 мс, образцов 15 из 16" (the correction: computer minus target).
std::string EstimateText(const TSampleEstimate& estimate);
// "медиана задержки приемника 100.4 мс по 60 образцам (значение для ReceiverDelayMs)".
std::string CalibrationText(double medianDelayMs, size_t samples);
// "предложение шло по линии 5012.0 мс, а должно 75.0 мс, не использовано".
std::string StallText(double measuredMs, double lineMs);

}  // namespace timedrvgnss
