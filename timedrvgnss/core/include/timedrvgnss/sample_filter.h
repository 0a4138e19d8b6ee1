#pragma once
// The filtered setting: each usable RMC of a period gives one sample (target minus the computer's
// clock at the sentence's LF, ms), and at the period's setting moment the clock is corrected by a
// robust estimate of those samples. A late wake-up of a thread shifts a sample by the delay, so
// the outliers are rejected around the median by the samples' own spread, and the estimate is the
// mean of the samples that agree (the receiver's jitter averages out). Too few agreeing samples
// give no estimate.
#include <cstddef>
#include <optional>
#include <vector>

namespace timedrvgnss {

// Samples within this band of the median agree: three scaled median absolute deviations, but
// never narrower than the first bound (samples in whole ms still agree) nor wider than the
// second (a late wake-up of 20 ms or more is always an outlier); ms.
inline constexpr double kAgreeBandMinMs = 2;
inline constexpr double kAgreeBandMaxMs = 20;
// At most this many samples are kept for one period; older ones give way.
inline constexpr size_t kMaxPeriodSamples = 1024;

struct TSampleEstimate {
  double OffsetMs = 0;  // target minus computer clock: the correction the clock needs
  size_t Used = 0;      // samples that agreed and went into the estimate
  size_t Total = 0;     // samples of the period
};

// The estimate of `samples`, or none when fewer than half of them (and, from two samples on,
// fewer than two) agree with their median. A single sample is its own estimate.
std::optional<TSampleEstimate> EstimateOffset(const std::vector<double>& samples);

// The median of `values` (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

}  // namespace timedrvgnss
