#pragma once
// Byte encodings of the Tavor-1 line: BCD fields, the year byte, the packed write password,
// 8-bit checksums, the write request and the time reply. Pure functions, no port, no clock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace tavor {

using Bytes = std::vector<uint8_t>;

// Request codes and the answers to a write (the device's own letters).
inline constexpr uint8_t kReadRequest = 0x73;         // 's'
inline constexpr uint8_t kWriteRequest = 0x77;        // 'w'
inline constexpr uint8_t kResetRequest = 0x72;        // 'r'
inline constexpr uint8_t kWriteLength = 0x09;         // second byte of a write request
inline constexpr uint8_t kWriteAccepted = 0x7C;       // '|'
inline constexpr uint8_t kWriteBadChecksum = 0x7E;    // '~'
inline constexpr uint8_t kReplyStart = 0x0A;          // start byte of a time reply
inline constexpr size_t kMinTimeReplyLength = 11;     // start, six time bytes, two spare, status, checksum
inline constexpr size_t kStatusOffset = 9;            // status byte, counted from the start byte
inline constexpr int kPasswordDigits = 6;

// Status bits of a time reply.
inline constexpr uint8_t kStatusUnauthorisedCorrection = 0x20;
inline constexpr uint8_t kStatusDriftAtCorrection = 0x40;
inline constexpr uint8_t kStatusNotSynchronised = 0x80;

// High nibble times ten plus low nibble; nibbles above 9 are not refused (the device's rule).
int DecodeBcd(uint8_t value);
// v in 0..99.
uint8_t EncodeBcd(int value);
// The low 8 bits of (year + 48), i.e. year - 2000 for 2000..2255, as BCD.
uint8_t EncodeYear(int year);

// Six digits into three bytes, the earlier digit in the high nibble. Another length gives no
// bytes; a non-digit raises platform::EConvertError.
Bytes PackPassword(std::string_view password);

// 8-bit sum of the bytes.
uint8_t Checksum8(const uint8_t* data, size_t count);

// 0x77 0x09, password, hh mm ss DD MM YY (BCD), checksum of everything after 0x77 0x09.
Bytes BuildWriteRequest(std::string_view password, const platform::SystemTime& local);

// The time reply as the device sends it: start byte at the first 0x0A (or 0 without one).
struct TimeReply {
  enum class Outcome { Ok, TooShort, BadChecksum, Malformed };
  Outcome outcome = Outcome::TooShort;
  size_t start = 0;
  platform::DateTime deviceTime = 0;
  uint8_t status = 0;
};
// Never reads outside `reply`: a start byte so late that the time fields or the status byte
// do not fit is Malformed, as are fields that do not form a date and time. A status byte that
// is the last byte received is read, and is also the checksum.
TimeReply DecodeTimeReply(const uint8_t* reply, size_t count);

// "TX: 73_" style trace of a buffer; "" for an empty buffer.
std::string HexTrace(std::string_view prefix, const Bytes& bytes);

// dd.mm.yyyy hh:nn:ss:zzz, as the trace lines show the device and computer times.
std::string TraceTimeText(platform::DateTime value);

// |a - b| in milliseconds, rounded to the nearest integer, ties to even.
int64_t DiscrepancyMs(platform::DateTime a, platform::DateTime b);
// ms / 1000 rounded to the nearest second, ties to even (1500 -> 2, 2500 -> 2).
int64_t RoundMsToSeconds(int64_t ms);

// The runtime's integer conversion: optional leading blanks, optional sign, then decimal digits
// or a hexadecimal number after $, x or 0x; the value within the signed 32-bit range.
bool IsIntegerText(std::string_view text);

}  // namespace tavor
