#pragma once
// Where the receiver's time goes: the module sets the clock itself (ClockSink 0), or it hands
// every usable RMC's time to the system's clock daemon as a reference-clock sample and sets no
// clock (ClockSink 1). A sink only carries samples; deciding what to send is TSinkHandOver's.
#include <cstdint>
#include <string>

#include "platform/wall_clock.h"

namespace timedrvgnss {

// Values of the ClockSink key.
inline constexpr int32_t kClockSinkSetClock = 0;
inline constexpr int32_t kClockSinkChrony = 1;
// The socket path the chrony configuration in our README names.
inline constexpr const char* kDefaultChronySocket = "/run/chrony.tessaro.sock";

// One reference-clock sample: when the sentence arrived by the system clock, and how far the
// receiver's time was ahead of that clock then.
struct TClockSample {
  platform::WallClockTime Arrival;  // the system clock when the sentence's LF arrived
  double OffsetSeconds = 0;         // receiver time minus Arrival; positive: the receiver is ahead
};

struct TSinkResult {
  bool Taken = false;   // the daemon's socket took the sample
  int Error = 0;        // errno when not taken
  std::string Reason;   // the error in words, "" when taken
};

class IClockSink {
 public:
  virtual ~IClockSink() = default;
  // Hands one sample over without ever blocking: a sample the other side cannot take now is
  // dropped and the result says why.
  virtual TSinkResult Send(const TClockSample& sample) = 0;
  // What the sink sends to, for the logs ("chronyd /run/chrony.tessaro.sock").
  virtual std::string Describe() const = 0;
};

}  // namespace timedrvgnss
