#include "eventlink/wire/event_packet.h"

#include <bit>
#include <cstring>
#include <exception>
#include <string_view>

#include "eventlink/wire/packets.h"
#include "eventlink/wire/text_conversion.h"
#include "eventlink/wire/value_packet.h"
#include "eventlink/wire/variant_codec.h"
#include "platform/text.h"
#include "wire/calendar_date.h"
#include "wire/check_value.h"
#include "wire/seven_bit.h"

namespace eventlink {

namespace {

constexpr uint16_t kVariantElements = static_cast<uint16_t>(VarType::Variant);
constexpr int32_t kEventFields = 10;
// Everything of one event's body but its text: three array headers, the kind, six integers,
// three dates and the string's tag and length.
constexpr size_t kArrayHeader = 13;
constexpr size_t kFixedBody = 3 * kArrayHeader + 5 + 6 * 5 + 3 * 10 + 3;
constexpr size_t kCheckBytes = 2;

static_assert(std::endian::native == std::endian::little, "integers are stored as they lie in memory");

// A reader over the decoded body that answers false instead of throwing.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;

  bool Byte(uint8_t expected) {
    if (p == end || *p != expected) return false;
    ++p;
    return true;
  }
  bool Int32(int32_t& value) {
    if (end - p < 4) return false;
    value = static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                 (uint32_t(p[3]) << 24));
    p += 4;
    return true;
  }
  // Tag, element type, one dimension and a lower bound of 0: nine fixed bytes, then the upper bound.
  bool ArrayHeader(int32_t& highBound) {
    static constexpr uint8_t kFixed[9] = {vtArray, uint8_t(kVariantElements), uint8_t(kVariantElements >> 8), 1, 0,
                                          0, 0, 0, 0};
    if (end - p < static_cast<ptrdiff_t>(kArrayHeader) || std::memcmp(p, kFixed, sizeof kFixed) != 0) return false;
    p += sizeof kFixed;
    return Int32(highBound);
  }
  bool Integer(int32_t& value) { return Byte(vtInteger) && Int32(value); }
};

uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

// One event's array: its fields stand at fixed places up to the text, so their length is
// checked once and their tags together.
bool ReadEvent(Reader& in, TEvRecord& event, CalendarDayCache& days) {
  constexpr size_t kIntegers = 6 * 5, kDates = 3 * (1 + kCalendarDateBytes);
  constexpr size_t kEventFixed = kArrayHeader + kIntegers + kDates + 3;
  static constexpr uint8_t kHeader[kArrayHeader] = {
      vtArray, uint8_t(kVariantElements), uint8_t(kVariantElements >> 8), 1, 0, 0, 0, 0, 0, kEventFields - 1, 0, 0, 0};
  const uint8_t* p = in.p;
  if (in.end - p < static_cast<ptrdiff_t>(kEventFixed) || std::memcmp(p, kHeader, kArrayHeader) != 0) return false;
  p += kArrayHeader;
  if ((p[0] != vtInteger) | (p[5] != vtInteger) | (p[10] != vtInteger) | (p[15] != vtInteger) |
      (p[20] != vtInteger) | (p[25] != vtInteger))
    return false;
  event.EvCode = static_cast<int32_t>(Load32(p + 1));
  event.Key1 = static_cast<int32_t>(Load32(p + 6));
  event.Key2 = static_cast<int32_t>(Load32(p + 11));
  event.Key3 = static_cast<int32_t>(Load32(p + 16));
  event.Key4 = static_cast<int32_t>(Load32(p + 21));
  event.Key5 = static_cast<int32_t>(Load32(p + 26));
  p += kIntegers;
  constexpr size_t kDate = 1 + kCalendarDateBytes;
  if ((p[0] != vtDate) | (p[kDate] != vtDate) | (p[2 * kDate] != vtDate) | (p[kDates] != vtString)) return false;
  if (!DecodeCalendarDate(p + 1, event.Time1, days) || !DecodeCalendarDate(p + kDate + 1, event.Time2, days))
    return false;
  // Time3 is mostly Time2's bytes again.
  static_assert(kCalendarDateBytes == 9);
  if (Load64(p + 2 * kDate + 1) == Load64(p + kDate + 1) && p[2 * kDate + 9] == p[kDate + 9])
    event.Time3 = event.Time2;
  else if (!DecodeCalendarDate(p + 2 * kDate + 1, event.Time3, days))
    return false;
  p += kDates + 1;
  const size_t count = size_t(p[0]) | (size_t(p[1]) << 8);
  p += 2;
  if (static_cast<size_t>(in.end - p) < count) return false;
  const std::string_view text(reinterpret_cast<const char*>(p), count);
  in.p = p + count;
  const bool roundTrips = TryWireToUtf8Into(text, event.Text);
  // A text whose wire form is these bytes is short enough when they are.
  if (event.Text.size() > kEventTextMax && (text.size() > kEventTextMax || !roundTrips))
    event.Text = CutToWireLength(event.Text, kEventTextMax);
  return true;
}

// The bytes every one-event packet starts with, [5, [[ up to the first field, and the check
// register after them: the check of such a body resumes from there. Worked out by the
// compiler, so it is ready before any code runs.
struct OneEventPrefix {
  static constexpr size_t kGroups = (3 * kArrayHeader + 5) / 7;
  // Its whole seven-byte groups and their seven-bit encoding.
  static constexpr size_t kGroupBytes = 7 * kGroups;
  static constexpr size_t kEncodedBytes = 8 * kGroups;
  uint8_t bytes[3 * kArrayHeader + 5]{};
  uint16_t crc = 0;
  uint8_t encoded[kEncodedBytes]{};
  constexpr OneEventPrefix() {
    size_t n = 0;
    auto put32 = [&](int32_t value) {
      for (int k = 0; k < 4; ++k) bytes[n++] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
    };
    auto header = [&](int32_t highBound) {
      bytes[n++] = vtArray;
      bytes[n++] = uint8_t(kVariantElements);
      bytes[n++] = uint8_t(kVariantElements >> 8);
      bytes[n++] = 1;  // dimensions
      bytes[n++] = 0;
      put32(0);
      put32(highBound);
    };
    header(1);
    bytes[n++] = vtInteger;
    put32(pkEvents);
    header(0);
    header(kEventFields - 1);
    // CRC-16/XMODEM a bit at a time, as Crc16Xmodem gives it.
    uint16_t r = 0;
    for (const uint8_t b : bytes) {
      r = static_cast<uint16_t>(r ^ (b << 8));
      for (int bit = 0; bit < 8; ++bit) r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
    }
    crc = r;
    for (size_t g = 0; g < kGroups; ++g) {
      uint8_t flags = 0x80;
      for (size_t k = 0; k < 7; ++k) {
        const uint8_t b = bytes[7 * g + k];
        encoded[8 * g + k] = static_cast<uint8_t>(b | 0x80);
        if (b & 0x80) flags = static_cast<uint8_t>(flags | (1u << (6 - k)));
      }
      encoded[8 * g + 7] = flags;
    }
  }
};
constexpr OneEventPrefix kOneEventPrefix;
const OneEventPrefix& Prefix() { return kOneEventPrefix; }

// ValueCheck(body, length) for a body known to start with the one-event prefix.
uint16_t PrefixedEventBodyCheck(const uint8_t* body, size_t length) {
  const OneEventPrefix& prefix = Prefix();
  constexpr size_t kPrefix = sizeof prefix.bytes;
  return static_cast<uint16_t>(Crc16XmodemUpdate(prefix.crc, body + kPrefix, length - 2 - kPrefix) ^
                               ((body[length - 2] << 8) | body[length - 1]));
}

// ValueCheck(body, length), shortened for a body that starts with the one-event prefix.
uint16_t EventBodyCheck(const uint8_t* body, size_t length) {
  const OneEventPrefix& prefix = Prefix();
  constexpr size_t kPrefix = sizeof prefix.bytes;
  if (length < kPrefix + 2 || std::memcmp(body, prefix.bytes, kPrefix) != 0) return ValueCheck(body, length);
  return PrefixedEventBodyCheck(body, length);
}

// The fields from EvCode to the text's length, behind the prefix's last byte (a zero): 64 bytes
// as eight words, worked out in registers and stored with eight stores. Eight named words, not
// an array: the compiler keeps them in registers (an array it would keep on the stack and copy
// with wider loads, which stall on the stores just made).
struct FixedFields {
  uint64_t w0, w1, w2, w3, w4, w5, w6, w7;

  void StoreAt(uint8_t* p) const {
    std::memcpy(p, &w0, 8);
    std::memcpy(p + 8, &w1, 8);
    std::memcpy(p + 16, &w2, 8);
    std::memcpy(p + 24, &w3, 8);
    std::memcpy(p + 32, &w4, 8);
    std::memcpy(p + 40, &w5, 8);
    std::memcpy(p + 48, &w6, 8);
    std::memcpy(p + 56, &w7, 8);
  }
  // The text's length is the last two bytes: set here and in the copy stored at `p`.
  void SetTextLength(size_t length, uint8_t* p) {
    w7 = (w7 & 0x0000FFFFFFFFFFFFull) | (uint64_t(length & 0xFFFF) << 48);
    std::memcpy(p + 56, &w7, 8);
  }
};
static_assert(kFixedBody - sizeof(OneEventPrefix::bytes) + 1 == sizeof(FixedFields));
static_assert(kOneEventPrefix.bytes[sizeof kOneEventPrefix.bytes - 1] == 0);

// The text's length is left 0 (see SetTextLength).
inline FixedFields MakeFixedFields(const TEvRecord& event) {
  const CalendarDateBytes d1 = EncodeCalendarDateBytes(event.Time1);
  // Time3 is Time2 in every event a client sends, and Time2 is often Time1.
  const CalendarDateBytes d2 = event.Time2 == event.Time1 ? d1 : EncodeCalendarDateBytes(event.Time2);
  const CalendarDateBytes d3 = event.Time3 == event.Time2 ? d2 : EncodeCalendarDateBytes(event.Time3);
  auto u = [](int32_t value) { return uint64_t(static_cast<uint32_t>(value)); };
  constexpr uint64_t tI = vtInteger, tD = vtDate, tS = vtString;
  // Byte k of the 64 is byte k % 8 of word k / 8; a field's bytes may straddle two words.
  return {
      (tI << 8) | (u(event.EvCode) << 16) | (tI << 48) | (u(event.Key1) << 56),
      (u(event.Key1) >> 8) | (tI << 24) | (u(event.Key2) << 32),
      tI | (u(event.Key3) << 8) | (tI << 40) | (u(event.Key4) << 48),
      (u(event.Key4) >> 16) | (tI << 16) | (u(event.Key5) << 24) | (tD << 56),
      d1.head,
      d1.tail | (tD << 8) | (d2.head << 16),
      (d2.head >> 48) | (uint64_t(d2.tail) << 16) | (tD << 24) | (d3.head << 32),
      (d3.head >> 32) | (uint64_t(d3.tail) << 32) | (tS << 40),
  };
}

TDynArrayStream& DecodeScratch() {
  thread_local TDynArrayStream scratch;
  return scratch;
}

}  // namespace

void AppendEventPacket(const TEvRecord& event, TDynArrayStream& out) { AppendEventPacket(event, event.Text, out); }

void AppendEventPacket(const TEvRecord& event, std::string_view text, TDynArrayStream& out) {
  // The text's conversion may store up to 16 bytes past its end.
  uint8_t local[kFixedBody + kEventTextMax + kCheckBytes + 16];
  std::vector<uint8_t> large;
  uint8_t* body = local;
  // [5, [[ up to the first field: the same bytes for every event. Their whole groups go out
  // already encoded; the check starts after them from its register value. So only the bytes
  // after those groups are written here, with the fields. They are stored before the text is
  // converted, so that they have reached the cache when the check reads them back (a wider
  // load over stores still on their way waits for them).
  constexpr size_t kPrefixLength = sizeof kOneEventPrefix.bytes;
  constexpr size_t kSkipped = OneEventPrefix::kGroupBytes;
  FixedFields fixed = MakeFixedFields(event);
  auto placeFixed = [&](uint8_t* at) {
    std::memcpy(at + kSkipped, kOneEventPrefix.bytes + kSkipped, kPrefixLength - kSkipped);
    fixed.StoreAt(at + kPrefixLength - 1);
  };
  placeFixed(body);
  // The text goes straight to its place behind the fixed fields; only a text with characters
  // outside the code page's table takes the general conversion.
  size_t textLength = 0;
  if (!TryUtf8ToWireCut(text, kEventTextMax, body + kFixedBody, textLength)) {
    const std::string converted = Utf8ToWire(CutToWireLength(text, kEventTextMax));
    if (converted.size() > 0xFFFF) throw EDinamicByteArray(kMsgStringTooLong);
    textLength = converted.size();
    if (kFixedBody + textLength + kCheckBytes > sizeof local) {
      large.resize(kFixedBody + textLength + kCheckBytes);
      body = large.data();
      placeFixed(body);
    }
    if (textLength > 0) std::memcpy(body + kFixedBody, converted.data(), textLength);
  }
  fixed.SetTextLength(textLength, body + kPrefixLength - 1);
  const size_t bodyLength = kFixedBody + textLength;
  const uint16_t check = PrefixedEventBodyCheck(body, bodyLength);
  body[bodyLength] = uint8_t(check);
  body[bodyLength + 1] = uint8_t(check >> 8);

  const size_t total = bodyLength + kCheckBytes;
  // Seven bytes of room more: the coder stores the last group as one word. The end marker
  // then takes the first of them.
  uint8_t* o = out.WriteSpace(SevenBitEncodedLength(total) + 2, 7);
  *o++ = kValuePacketStart;
  std::memcpy(o, kOneEventPrefix.encoded, sizeof kOneEventPrefix.encoded);
  o += sizeof kOneEventPrefix.encoded;
  platform::SevenBitEncodeWithSlack(body + kSkipped, total - kSkipped, o);
  o += SevenBitEncodedLength(total - kSkipped);
  *o = kValuePacketEnd;
}

bool DecodeEventsPayload(const uint8_t* payload, size_t count, std::vector<TEvRecord>& events) {
  TDynArrayStream& body = DecodeScratch();
  body.Clear();
  // A one-event packet's first groups are the encoded prefix: compared, not decoded, and
  // neither checked nor parsed again. (Sixteen bytes more make its body long enough for the
  // shortened check.)
  constexpr size_t kEncodedPrefix = OneEventPrefix::kEncodedBytes;
  const bool oneEvent = count >= kEncodedPrefix + 16 && std::memcmp(payload, kOneEventPrefix.encoded, kEncodedPrefix) == 0;
  if (oneEvent) {
    std::memcpy(body.WriteSpace(OneEventPrefix::kGroupBytes), kOneEventPrefix.bytes, OneEventPrefix::kGroupBytes);
    SevenBitDecode(payload + kEncodedPrefix, count - kEncodedPrefix, body);
  } else {
    SevenBitDecode(payload, count, body);
  }
  const size_t length = body.Length();
  if (length < 4) return false;
  const uint8_t* data = body.Data();
  const uint16_t carried = uint16_t(data[length - 2] | (data[length - 1] << 8));
  if ((oneEvent ? PrefixedEventBodyCheck(data, length - 2) : EventBodyCheck(data, length - 2)) != carried)
    return false;

  Reader in{data, data + length - 2};
  size_t eventCount = 1;
  if (oneEvent) {
    // The event's array starts with the prefix's last header, which ReadEvent checks again.
    in.p = data + sizeof kOneEventPrefix.bytes - kArrayHeader;
  } else {
    int32_t high = 0, kind = 0, last = 0;
    if (!in.ArrayHeader(high) || high != 1 || !in.Integer(kind) || kind != pkEvents ||
        !in.ArrayHeader(last) || last < -1)
      return false;
    // Each event takes more than kFixedBody - 2 * kArrayHeader - 5 bytes: a count no body could
    // hold is damage.
    eventCount = static_cast<size_t>(int64_t(last) + 1);
    if (eventCount > static_cast<size_t>(in.end - in.p) / (kFixedBody - 2 * kArrayHeader - 5)) return false;
  }
  events.resize(eventCount);
  thread_local CalendarDayCache days;
  for (TEvRecord& event : events)
    if (!ReadEvent(in, event, days)) return false;
  return in.p == in.end;
}

}  // namespace eventlink
