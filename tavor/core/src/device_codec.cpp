/*
 * Converts between the device's packets and program values. BCD time fields, a packed numeric
 * password and an 8-bit additive checksum go into BuildWriteRequest, and DecodeTimeReply checks
 * and unpacks the device's time reply into a DateTime and a status byte. The remaining functions
 * serve tracing and the limit checks: hex dumps, time text, the gap between two clocks in
 * milliseconds, rounding to seconds, and a test for whether text reads as a 32-bit integer.
 */
#include "tavor/device_codec.h"

#include <cmath>
#include <cstdio>

namespace tavor {

// Each nibble is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int DecodeBcd(uint8_t value) { return (value >> 4) * 10 + (value & 0x0F); }

uint8_t EncodeBcd(int value) { return static_cast<uint8_t>((value / 10) * 16 + value % 10); }

// For 2024 the low byte of 2072 is 24, so the byte is 0x24. Years 2000 to 2099 map to their last
// two digits, and DecodeTimeReply adds 2000 back.
uint8_t EncodeYear(int year) {
  // The byte keeps the low 8 bits of year + 48: 2000 + 48 = 2048 = 0x800.
  return EncodeBcd(static_cast<uint8_t>(year + 48));
}

// Returns an empty result when the length is not kPasswordDigits, and throws EConvertError naming
// the first non-digit. Otherwise each pair of digits becomes one byte with the first digit in the
// high nibble, so "12" gives 0x12.
Bytes PackPassword(std::string_view password) {
  Bytes out;
  if (password.size() != kPasswordDigits) return out;
  int digits[kPasswordDigits];
  for (int i = 0; i < kPasswordDigits; ++i) {
    const char c = password[static_cast<size_t>(i)];
    if (c < '0' || c > '9')
      throw platform::EConvertError("'" + std::string(1, c) + "' is not a valid integer value");
    digits[i] = c - '0';
  }
  for (int i = 0; i < kPasswordDigits; i += 2) out.push_back(static_cast<uint8_t>(digits[i] * 16 + digits[i + 1]));
  return out;
}

uint8_t Checksum8(const uint8_t* data, size_t count) {
  uint8_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  return sum;
}

// The request holds the two header bytes, then the packed password, then hour, minute, second, day
// and month in BCD, then the year byte, and last a checksum over everything after the header.
Bytes BuildWriteRequest(std::string_view password, const platform::SystemTime& local) {
  Bytes out{kWriteRequest, kWriteLength};
  const Bytes pass = PackPassword(password);
  out.insert(out.end(), pass.begin(), pass.end());
  for (int v : {local.wHour, local.wMinute, local.wSecond, local.wDay, local.wMonth})
    out.push_back(EncodeBcd(v));
  out.push_back(EncodeYear(local.wYear));
  out.push_back(Checksum8(out.data() + 2, out.size() - 2));
  return out;
}

// Takes the first kReplyStart byte as p. It expects year, month, day, hour, minute and second in
// BCD at p+1 to p+6, the status at p+kStatusOffset, and a checksum in the last byte.
TimeReply DecodeTimeReply(const uint8_t* reply, size_t count) {
  TimeReply r;
  if (count < kMinTimeReplyLength) return r;
  for (size_t i = 0; i < count; ++i)
    if (reply[i] == kReplyStart) {
      r.start = i;
      break;
    }
  const size_t p = r.start;
  // The time fields and the status byte must lie inside the reply, and the checksum range
  // (p+1 up to the byte before the last) must not be empty. The last byte may be the status
  // byte itself: it is then also the checksum.
  if (p + kStatusOffset >= count) {
    r.outcome = TimeReply::Outcome::Malformed;
    return r;
  }
  // Sums p+1 through count-2, so neither the start byte nor the checksum byte is included.
  if (Checksum8(reply + p + 1, count - p - 2) != reply[count - 1]) {
    r.outcome = TimeReply::Outcome::BadChecksum;
    return r;
  }
  r.status = reply[p + kStatusOffset];
  const int year = DecodeBcd(reply[p + 1]) + 2000, month = DecodeBcd(reply[p + 2]),
            day = DecodeBcd(reply[p + 3]), hour = DecodeBcd(reply[p + 4]),
            minute = DecodeBcd(reply[p + 5]), second = DecodeBcd(reply[p + 6]);
  platform::DateTime date = 0, time = 0;
  // BCD that decodes to an impossible date or time, such as month 13, is reported as malformed
  // rather than wrapped.
  if (!platform::TryEncodeDate(year, month, day, date) || !platform::TryEncodeTime(hour, minute, second, 0, time)) {
    r.outcome = TimeReply::Outcome::Malformed;
    return r;
  }
  r.deviceTime = date + time;
  r.outcome = TimeReply::Outcome::Ok;
  return r;
}

// Given {0x0A, 0xFF} and the prefix "TX: ", this gives "TX: 0A_FF_". No bytes give an empty string
// without the prefix.
std::string HexTrace(std::string_view prefix, const Bytes& bytes) {
  if (bytes.empty()) return {};
  std::string out(prefix);
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X_", b);
    out += hex;
  }
  return out;
}

// The text puts the day first and the milliseconds after a colon, e.g. "05.03.2024 12:00:00:000".
std::string TraceTimeText(platform::DateTime value) {
  int y, mo, d, h, mi, s, ms;
  platform::DecodeDate(value, y, mo, d);
  platform::DecodeTime(value, h, mi, s, ms);
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d:%03d", d, mo, y, h, mi, s, ms);
  return text;
}

// The gap is absolute, so the order of a and b does not matter: 20 seconds, which is 20/86400 of a
// day, gives 20000.
int64_t DiscrepancyMs(platform::DateTime a, platform::DateTime b) {
  // nearbyint rounds by the current mode, which is to nearest with ties to even.
  return static_cast<int64_t>(std::nearbyint(std::fabs(a - b) * platform::kMsPerDay));
}

// Floors the division, then rounds halves to the even second: 1500 gives 2, 2500 gives 2, 1501
// gives 2 and -1500 gives -2.
int64_t RoundMsToSeconds(int64_t ms) {
  int64_t q = ms / 1000, r = ms % 1000;
  if (r < 0) r += 1000, --q;
  if (r > 500 || (r == 500 && (q % 2 != 0))) ++q;
  return q;
}

// Accepts leading spaces, an optional sign, an optional "$", "x" or "0x" hex prefix, and at least
// one digit with nothing after the digits. The value must fit a signed 32-bit integer, so
// "-2147483648" passes and "2147483648" fails.
bool IsIntegerText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16, ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16, ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16, i += 2;
  }
  if (i >= text.size()) return false;
  // Checked after every digit, so value stays within one step of the limit and cannot overflow
  // int64.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  return true;
}

}  // namespace tavor
