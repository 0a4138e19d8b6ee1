/*
 * Gives the time in milliseconds for one serial character: a start bit, the data bits, a parity
 * bit if any, and the stop bits. For example, 8N1 at 9600 baud is 10 bits, about 1.042 ms. A baud
 * rate of 0 gives 0.
 */
#include "timedrvgnss/line_timing.h"

namespace timedrvgnss {

double CharTimeMs(uint32_t baudRate, uint8_t databits, uint8_t parity, uint8_t stopbits) {
  if (baudRate == 0) return 0;
  // Stop-bit code 0 means 1 bit, 1 means 1.5 bits and any other code means 2 bits.
  const double stop = stopbits == 0 ? 1.0 : stopbits == 1 ? 1.5 : 2.0;
  const double bits = 1.0 + databits + (parity == 0 ? 0.0 : 1.0) + stop;
  return bits * 1000.0 / baudRate;
}

}  // namespace timedrvgnss
