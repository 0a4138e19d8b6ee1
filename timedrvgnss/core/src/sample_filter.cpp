/*
 * Robust averaging of clock-offset samples. Median finds the middle value. EstimateOffset keeps
 * the samples that lie within a band around the median, sized from their median absolute
 * deviation, and averages them. It refuses when too few samples agree.
 */
#include "timedrvgnss/sample_filter.h"

#include <algorithm>
#include <cmath>

namespace timedrvgnss {

namespace {
// Scales a median absolute deviation to a standard deviation for normally spread samples.
constexpr double kMadToSigma = 1.4826;
constexpr double kBandSigmas = 3;
}  // namespace

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t mid = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
  const double upper = values[mid];
  if (values.size() % 2) return upper;
  // For an even count, nth_element leaves every smaller value before mid, so the largest of them
  // is the lower middle: {4,1,3,2} gives 2 and 3, median 2.5.
  const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
  return (lower + upper) / 2;
}

std::optional<TSampleEstimate> EstimateOffset(const std::vector<double>& samples) {
  if (samples.empty()) return std::nullopt;
  const double median = Median(samples);
  std::vector<double> deviations;
  deviations.reserve(samples.size());
  for (double s : samples) deviations.push_back(std::fabs(s - median));
  // For samples 10, 11, 12 and 40 the median is 11.5, the deviations have median 1.0, and the band
  // is 3 * 1.4826 = 4.45 ms before the clamp, which drops 40.
  const double band = std::clamp(kBandSigmas * kMadToSigma * Median(deviations), kAgreeBandMinMs, kAgreeBandMaxMs);
  double sum = 0;
  size_t used = 0;
  for (double s : samples)
    if (std::fabs(s - median) <= band) {
      sum += s;
      ++used;
    }
  // A single sample stands alone; otherwise at least half, rounded up and never fewer than two,
  // must agree: 5 samples need 3.
  const size_t needed = samples.size() == 1 ? 1 : std::max<size_t>(2, (samples.size() + 1) / 2);
  if (used < needed) return std::nullopt;
  return TSampleEstimate{sum / static_cast<double>(used), used, samples.size()};
}

}  // namespace timedrvgnss
