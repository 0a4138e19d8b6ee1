/*
 * Turns a received sentence into a sample for a clock sink. It pairs the receiver's UTC plus the
 * delay with the system clock as it stood at the LF, then sends the sample. Restart and Offer
 * share the taken and outage flags, so a notice appears only on a change: the first acceptance,
 * the start of a refusal run, or its end.
 */
#include "timedrvgnss/sink_hand_over.h"

#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/sentence_timing.h"

namespace timedrvgnss {
namespace {

constexpr double kUnixEpochDateTime = 25569;  // 1970-01-01 in days since 1899-12-30
constexpr double kSecondsPerDay = 86400;

}  // namespace

// DateTime counts days from 1899-12-30, so 25570.5 gives 1.5 * 86400 = 129600 seconds.
double UnixSecondsFromUtc(platform::DateTime utc) { return (utc - kUnixEpochDateTime) * kSecondsPerDay; }

TSinkClocks TSinkClocks::System() { return {platform::WallClockNow, SteadyNowMs}; }

TSinkHandOver::TSinkHandOver(std::unique_ptr<IClockSink> sink, TSinkClocks clocks)
    : sink_(std::move(sink)), clocks_(std::move(clocks)) {}

void TSinkHandOver::Restart() {
  anyTaken_ = false;
  outage_ = false;
}

std::optional<THandOver> TSinkHandOver::Offer(const std::string& buffer, double delayMs, double lfTick,
                                              platform::DateTime earliest) {
  platform::DateTime utc = 0;
  if (!ExtractReceiverClock(buffer, utc)) return std::nullopt;
  THandOver out;
  out.ReceiverUtc = utc + delayMs / platform::kMsPerDay;
  // A zero earliest disables the check; an earlier time returns before sending and leaves the
  // flags untouched.
  if (earliest > 0 && out.ReceiverUtc < earliest) {
    out.BeforeEarliest = true;
    return out;
  }
  // The system clock at the LF: now, less the time the sentence has waited since.
  const double waitedMs = clocks_.tickNow() - lfTick;
  // A sentence that waited 30 ms since its LF is stamped 0.030 s before the current wall time.
  const double arrival = platform::WallClockSeconds(clocks_.wallNow()) - waitedMs / 1000.0;
  out.Sample.Arrival = platform::WallClockFromSeconds(arrival);
  out.Sample.OffsetSeconds = UnixSecondsFromUtc(out.ReceiverUtc) - platform::WallClockSeconds(out.Sample.Arrival);
  out.Result = sink_->Send(out.Sample);
  if (out.Result.Taken) {
    if (outage_) out.Notice = TSinkNotice::OutageEnded;
    else if (!anyTaken_) out.Notice = TSinkNotice::FirstTaken;
    anyTaken_ = true;
    outage_ = false;
  } else if (!outage_) {
    out.Notice = TSinkNotice::OutageBegan;
    outage_ = true;
  }
  return out;
}

}  // namespace timedrvgnss
