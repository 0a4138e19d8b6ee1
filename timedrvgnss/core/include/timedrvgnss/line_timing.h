#pragma once
// A sentence's time on the serial line, computed from the port's settings rather than measured
// between reads, and the check that tells a stalled sentence (a pause inside it) from one that
// came at the line's pace.
#include <cstddef>
#include <cstdint>

namespace timedrvgnss {

// One character on the line: start bit, data bits, parity bit (none for parity 0) and stop bits
// (setting 0 one, 1 one and a half, 2 two), at `baudRate` bits per second; ms.
double CharTimeMs(uint32_t baudRate, uint8_t databits, uint8_t parity, uint8_t stopbits);

// A sentence of `bytes` characters ("$" to LF inclusive) takes this long from the start of its
// "$" to the end of its LF; ms.
inline double LineTimeMs(size_t bytes, double charTimeMs) { return static_cast<double>(bytes) * charTimeMs; }

// Leeway for the event thread's wake-ups before a sentence counts as stalled: the span measured
// between the arrivals of its "$" and its LF may exceed its line time by this much, and by as
// much again as the line time itself.
inline constexpr double kStallLeewayMs = 250;

// True when the measured span is far longer than the sentence's line time (something paused
// the line or the receiver inside the sentence): such a sentence is not used for a setting.
inline bool IsStalled(double measuredSpanMs, double lineTimeMs) {
  return measuredSpanMs > 2 * lineTimeMs + kStallLeewayMs;
}

}  // namespace timedrvgnss
