#pragma once
// Hands the receiver's time to a clock sink (ClockSink 1): every usable RMC becomes one sample,
// stamped with the system clock at the sentence's arrival, and goes to the sink at once; the
// period (TimeDiscret) does not apply, the daemon filters the samples itself. Keeps track of
// outages (no daemon, wrong path) so that each one is reported once, when it begins and when it
// ends, while every sample is still tried. Runs on the module's thread; never blocks it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "timedrvgnss/clock_sink.h"

namespace timedrvgnss {

enum class TSinkNotice {
  None,
  FirstTaken,   // the first sample since the start was taken
  OutageBegan,  // the sink stopped taking samples (the result says why)
  OutageEnded,  // the sink takes samples again
};

struct THandOver {
  platform::DateTime ReceiverUtc = 0;  // the time the sentence names, with the delay allowance
  bool BeforeEarliest = false;         // a receiver date before the program was built: not sent
  TClockSample Sample;
  TSinkResult Result;
  TSinkNotice Notice = TSinkNotice::None;
};

struct TSinkClocks {
  std::function<platform::WallClockTime()> wallNow;  // the system clock
  std::function<double()> tickNow;                   // the tick counter that stamps arrivals (ms)
  static TSinkClocks System();
};

class TSinkHandOver {
 public:
  TSinkHandOver(std::unique_ptr<IClockSink> sink, TSinkClocks clocks = TSinkClocks::System());

  // One complete sentence that arrived (its LF) at `lfTick`; `delayMs` is how long after the
  // named second the sentence was complete (receiver delay and transmission time), and no date
  // before `earliest` (0: none) is sent. Nothing when the sentence is not a usable RMC.
  std::optional<THandOver> Offer(const std::string& buffer, double delayMs, double lfTick,
                                 platform::DateTime earliest = 0);
  // Reception started anew: the next taken sample is reported as the first again.
  void Restart();

  const IClockSink& Sink() const { return *sink_; }
  bool InOutage() const { return outage_; }

 private:
  std::unique_ptr<IClockSink> sink_;
  TSinkClocks clocks_;
  bool anyTaken_ = false;
  bool outage_ = false;
};

// Seconds since 1970 of a UTC date-time.
double UnixSecondsFromUtc(platform::DateTime utc);

}  // namespace timedrvgnss
