// The library object's timed reception: arrival times at the line, computed line time, stalls,
// the filtered setting and the measure-only calibration. Hooked into the receive path of
// project_library.cpp.
#include <algorithm>

#include "otherutils/monotonic_ticks.h"
#include "platform/clock.h"
#include "timedrvgnss/build_date.h"
#include "timedrvgnss/line_timing.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/project_library.h"
#include "timedrvgnss/sentence_timing.h"

namespace timedrvgnss {

void TProjectLibrary::ReadTimingSettings(const platform::IniFile& ini) {
  const char* s = kSettingsSection;
  ReceiverDelayMs = ParseMilliseconds(ini.ReadString(s, "ReceiverDelayMs", "0")).value_or(0);
  SampleFilter = ini.ReadInteger(s, "SampleFilter", 0);
  bMeasureOnly = ini.ReadBool(s, "bMeasureOnly", false);
}

void TProjectLibrary::StartTiming() {
  samples_.clear();
  stallReported_ = false;
  if (!bMeasureOnly || timeServiceChecked_) return;
  timeServiceChecked_ = true;
  if (!timeServices_) return;
  // The measurement is only as good as the clock it is taken against.
  const std::string other = platform::OtherTimeService(*timeServices_);
  Note("калибровка",
       other.empty() ? "часы ЭВМ не ведет другая служба времени: задержка приемника измеряется по неточным часам"
                     : "часы ЭВМ ведет " + other + ": часы не устанавливаются, задержка приемника измеряется",
       true);
}

double TProjectLibrary::PortCharTimeMs() const {
  return timedrvgnss::CharTimeMs(Port.BaudRate(), Port.Databits(), Port.Parity(), Port.Stopbits());
}

std::optional<double> TProjectLibrary::SentenceDelayMs(const std::string& buffer, double dollarTick, double lfTick,
                                                       double receiverDelayMs, bool compensate) {
  if (!compensate) return receiverDelayMs;
  platform::DateTime utc = 0;
  if (!ExtractReceiverClock(buffer, utc)) return receiverDelayMs;  // nothing to set from anyway
  // "$" to LF inclusive; the LF is not kept in the buffer.
  const double lineMs = LineTimeMs(buffer.size() + 1, PortCharTimeMs());
  const double spanMs = lfTick - dollarTick;
  if (IsStalled(spanMs, lineMs)) {
    if (!stallReported_) Note("остановка на линии", StallText(spanMs, lineMs), false);
    stallReported_ = true;
    return std::nullopt;
  }
  stallReported_ = false;
  // The LF's arrival from the sentence's best-timed byte: late wake-ups of the port's thread
  // while the sentence came drop out, as long as one of its bytes was seen in time.
  const double sinceLfMs = SteadyNowMs() - std::min(lfTick, assembler_.BestLfTick());
  if (sinceLfMs < -1 || sinceLfMs > kMaxSinceLfMs) return std::nullopt;
  // The receiver's delay and the line time bring the named second to the LF's arrival; the
  // time since then brings it to now.
  return receiverDelayMs + lineMs + std::max(0.0, sinceLfMs);
}

void TProjectLibrary::OnSampledSentence(const std::string& buffer, double dollarTick, double lfTick) {
  const bool measuring = bMeasureOnly;
  TSyncParams params;
  params.HourOffset = HourOffset;
  params.EarliestTarget = BuildDate();
  params.LatestTarget = LatestReceiverDate();
  // Calibration measures what is left after the line time: the receiver's own delay.
  const auto delay = SentenceDelayMs(buffer, dollarTick, lfTick, measuring ? 0.0 : ReceiverDelayMs,
                                     measuring || bAddTransmissionTime);
  if (!delay) return;
  params.DelayMs = *delay;
  platform::Clock& clock = platform::CurrentClock();
  TSyncAttempt attempt;
  if (!PrepareClockSetting(buffer, params, clock, attempt)) {
    if (!measuring) Report(attempt);  // refusals journaled once while they repeat; others silent
    return;
  }
  if (samples_.size() >= kMaxPeriodSamples) samples_.erase(samples_.begin());
  samples_.push_back(-attempt.Delta * platform::kMsPerDay);
  if (otherutils::MonotonicTicks() <= NextSyncTick) return;

  if (measuring) {
    if (samples_.size() < kMinCalibrationSamples) return;
    ReportCalibration();
  } else {
    const auto estimate = EstimateOffset(samples_);
    if (!estimate) {
      // Journaled once; the samples stay and the next sentence tries again with one more.
      attempt.Outcome = TSyncOutcome::SamplesDisagree;
      Report(attempt);
      return;
    }
    attempt.Target = clock.Now() + estimate->OffsetMs / platform::kMsPerDay;
    attempt.Delta = -estimate->OffsetMs / platform::kMsPerDay;
    FinishClockSetting(attempt, clock);  // the refusal bands apply to the estimate
    Report(attempt, &*estimate);
  }
  samples_.clear();
  NextSyncTick = otherutils::MonotonicTicks() + static_cast<double>(TimeDiscret) * 1000.0;
}

void TProjectLibrary::ReportCalibration() {
  std::vector<double> delays;
  delays.reserve(samples_.size());
  for (double sample : samples_) delays.push_back(-sample);
  TJournalEntry entry;
  entry.Event = "калибровка";
  entry.Mode = ModeText(HourOffset);
  entry.Cause = CalibrationText(Median(delays), delays.size());
  journal_.Append(platform::Now(), entry);
  if (window_) window_->AddLogLine("Калибровка: " + entry.Cause);
}

}  // namespace timedrvgnss
