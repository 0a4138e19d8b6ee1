/*
 * Converts a TEvTextRecord to a fixed-size, low-byte-first byte record and back. It also wraps
 * that record in a text packet made of '<', two upper-case hex digits per record byte, four hex
 * digits of a CRC-16 (XMODEM) computed over those record digits, and '>'. MakeHelloRecord and
 * MakeEventTextRecord fill records. BuildTextPacket calls ToBytes and then hex-encodes the result.
 * ParseTextPayload takes the record and check digits, verifies them and calls FromBytes.
 */
#include "eventlink/wire/text_packet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "eventlink/wire/event_records.h"
#include "eventlink/wire/text_conversion.h"
#include "platform/text.h"
#include "wire/check_value.h"

namespace eventlink {

namespace {

// Writes the lowest byte first, so the layout is the same on any host: 0x01020304 becomes 04 03 02
// 01.
void PutInt32(uint8_t* at, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(u >> (8 * i));
}

int32_t GetInt32(const uint8_t* at) {
  return static_cast<int32_t>(uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) |
                              (uint32_t(at[3]) << 24));
}

// Copies the double's bit pattern into an integer and stores it low byte first, like PutInt32.
void PutDouble(uint8_t* at, double value) {
  uint64_t u;
  std::memcpy(&u, &value, 8);
  for (int i = 0; i < 8; ++i) at[i] = uint8_t(u >> (8 * i));
}

double GetDouble(const uint8_t* at) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= uint64_t(at[i]) << (8 * i);
  double value;
  std::memcpy(&value, &u, 8);
  return value;
}

}  // namespace

std::array<uint8_t, kTextRecordSize> TEvTextRecord::ToBytes() const {
  // Zero-initialised, so bytes 28 to 31, bytes 48 to 55 and the text area past the text's length
  // are always zero.
  std::array<uint8_t, kTextRecordSize> bytes{};
  PutInt32(&bytes[0], RecordKind);
  PutInt32(&bytes[4], EvCode);
  PutInt32(&bytes[8], Key1);
  PutInt32(&bytes[12], Key2);
  PutInt32(&bytes[16], Key3);
  PutInt32(&bytes[20], Key4);
  PutInt32(&bytes[24], Key5);
  PutDouble(&bytes[32], Time1);
  PutDouble(&bytes[40], Time2);
  std::string text = Utf8ToWire(Text);
  // The cap is applied after conversion to the wire encoding, because the length must fit the
  // single byte at offset 56.
  if (text.size() > kTextRecordMaxText) text.resize(kTextRecordMaxText);
  bytes[56] = static_cast<uint8_t>(text.size());
  std::memcpy(&bytes[57], text.data(), text.size());
  return bytes;
}

TEvTextRecord TEvTextRecord::FromBytes(const std::array<uint8_t, kTextRecordSize>& bytes) {
  TEvTextRecord r;
  r.RecordKind = GetInt32(&bytes[0]);
  r.EvCode = GetInt32(&bytes[4]);
  r.Key1 = GetInt32(&bytes[8]);
  r.Key2 = GetInt32(&bytes[12]);
  r.Key3 = GetInt32(&bytes[16]);
  r.Key4 = GetInt32(&bytes[20]);
  r.Key5 = GetInt32(&bytes[24]);
  r.Time1 = GetDouble(&bytes[32]);
  r.Time2 = GetDouble(&bytes[40]);
  // A damaged length byte is clamped, so no more than kTextRecordMaxText bytes are read from
  // offset 57 on.
  const size_t length = std::min<size_t>(bytes[56], kTextRecordMaxText);
  r.Text = WireToUtf8(std::string_view(reinterpret_cast<const char*>(&bytes[57]), length));
  return r;
}

TEvTextRecord MakeHelloRecord(std::string_view name) {
  TEvTextRecord r;
  r.RecordKind = trkHello;
  r.Text = CutToWireLength(name, kTextRecordMaxText);
  return r;
}

TEvTextRecord MakeEventTextRecord(const TEvRecord& event) {
  TEvTextRecord r;
  r.RecordKind = trkEvent;
  r.EvCode = event.EvCode;
  r.Key1 = event.Key1;
  r.Key2 = event.Key2;
  r.Key3 = event.Key3;
  r.Key4 = event.Key4;
  r.Key5 = event.Key5;
  r.Time1 = event.Time1;
  r.Time2 = event.Time2;
  r.Text = CutToWireLength(event.Text, kTextRecordMaxText);
  return r;
}

namespace {
// Every byte's two upper-case hex digits.
constexpr std::array<std::array<char, 2>, 256> MakeHexPairs() {
  std::array<std::array<char, 2>, 256> pairs{};
  for (unsigned b = 0; b < 256; ++b) pairs[b] = {platform::UpperHexDigit(b >> 4), platform::UpperHexDigit(b)};
  return pairs;
}
constexpr auto kHexPairs = MakeHexPairs();
}  // namespace

std::string BuildTextPacket(const TEvTextRecord& record) {
  const auto bytes = record.ToBytes();
  // Written in place: the packet's length is fixed.
  static_assert(kTextPacketSize == 1 + 2 * kTextRecordSize + 4 + 1);
  // Filling with '>' leaves the closing bracket in the last position; the loops below overwrite
  // everything before it.
  std::string packet(kTextPacketSize, '>');
  char* p = packet.data();
  *p++ = '<';
  for (uint8_t b : bytes) {
    std::memcpy(p, kHexPairs[b].data(), 2);
    p += 2;
  }
  // The CRC covers the record's hex digits, not the raw bytes and not the brackets;
  // ParseTextPayload checks the same span.
  const uint16_t crc = Crc16Xmodem(std::string_view(packet).substr(1, 2 * kTextRecordSize));
  // Four nibbles, most significant first: a CRC of 0x1A2B is written as 1A2B.
  for (int shift = 12; shift >= 0; shift -= 4) *p++ = platform::UpperHexDigit(crc >> shift);
  return packet;  // its last character was written as '>' above
}

std::optional<TEvTextRecord> ParseTextPayload(std::string_view digits) {
  // Only this exact count is accepted, and every character must be a hex digit.
  if (digits.size() != kTextPacketDigits) return std::nullopt;
  std::array<uint8_t, kTextRecordSize> bytes{};
  for (size_t i = 0; i < kTextRecordSize; ++i) {
    const int hi = platform::HexDigitValue(digits[2 * i]), lo = platform::HexDigitValue(digits[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  unsigned carried = 0;
  // The digits after the record's are the carried check, most significant first, built up four
  // bits at a time.
  for (size_t i = 2 * kTextRecordSize; i < kTextPacketDigits; ++i) {
    const int v = platform::HexDigitValue(digits[i]);
    if (v < 0) return std::nullopt;
    carried = carried << 4 | unsigned(v);
  }
  // The check is recomputed over the record digits as received, so they must match what the sender
  // hashed before FromBytes decodes them.
  if (Crc16Xmodem(digits.substr(0, 2 * kTextRecordSize)) != carried) return std::nullopt;
  return TEvTextRecord::FromBytes(bytes);
}

}  // namespace eventlink
