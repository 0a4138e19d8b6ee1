#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

#include "eventlink/wire/event_packet.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/text_conversion.h"
#include "eventlink/wire/value_packet.h"
#include "platform/datetime.h"
#include "test_bytes.h"
#include "wire/calendar_date.h"
#include "wire/check_value.h"

namespace eventlink {
namespace {

using test::Bytes;
using test::ToBytes;

const double kJuly = platform::EncodeDateTime(2024, 7, 15, 12, 30, 1, 250);

TEvRecord Event(std::string text, double time1 = kJuly) {
  return TEvRecord{0x40000 | 1201, 12, -3400, 7, 1, 0, time1, time1 + platform::kOneMs, time1 + 2 * platform::kOneMs, std::move(text)};
}

Bytes GeneralPacket(const TEvRecord& event) { return ToBytes(BuildValuePacket(MakeEventsPacket(event))); }

Bytes DirectPacket(const TEvRecord& event) {
  TDynArrayStream out;
  AppendEventPacket(event, out);
  return ToBytes(out);
}

std::vector<TEvRecord> GeneralEvents(const Bytes& payload) {
  return ParseEventsPacket(DecodeValuePayload(payload.data(), payload.size()));
}

Bytes PayloadOf(const Bytes& packet) { return Bytes(packet.begin() + 1, packet.end() - 1); }

TEST(EventPacket, DirectBuildGivesTheGeneralEncodersBytesAndDecodesTheSame) {
  const std::string longAscii(300, 'x');
  std::string longCyrillic;
  for (int i = 0; i < 200; ++i) longCyrillic += "Жё";
  std::string longRussian;  // no letter outside U+0410..U+044F
  for (int i = 0; i < 200; ++i) longRussian += "Яа";
  std::string highBytes;  // every byte of the code page's upper half, as a server may send them
  for (int b = 0x80; b < 0x100; ++b) highBytes += static_cast<char>(b);
  const std::vector<TEvRecord> events = {
      Event("bench"),
      Event(""),
      Event("Отказ канала связи 3"),
      Event(longAscii),
      Event(longCyrillic),
      Event("x", platform::EncodeDateTime(1850, 3, 1, 23, 59, 59, 999)),  // before the epoch
      Event("y", platform::EncodeDateTime(9999, 12, 31, 23, 59, 59, 997)),
      Event("z", platform::EncodeDate(2024, 1, 1) - 0.4 / 86400000.0),  // rounds back over midnight
      TEvRecord{INT32_MIN, INT32_MAX, -1, 0, 1, 2, 0, 0, 0, "€‰"},
      // Texts that leave the table of the code page, at the start, at the cut and past it.
      Event("\xD0 broken"),
      Event("漢字 and Жё"),
      Event(std::string(254, 'a') + "Жё"),
      Event(longCyrillic + "漢"),
      Event(WireToUtf8(highBytes)),
      // Russian letters and ASCII go sixteen bytes at a time: letters at the range ends, a
      // lead as a block's last byte, letters the code page holds elsewhere (Ё, ё, Ђ) or not at
      // all (Ѐ, ѐ), broken sequences inside a block and at the text's end, cuts inside a block.
      Event(std::string(15, 'a') + "ЖАЯапря" + std::string(9, 'b') + "Ж"),
      Event(std::string(17, 'c') + "АЯабпрея Ёё Ђ" + std::string(16, 'd')),
      Event(std::string(18, 'e') + "ЖЀ" + std::string(16, 'f')),
      Event(std::string(18, 'g') + "жѐ" + std::string(16, 'h')),
      Event(std::string(17, 'i') + "\xD0x" + std::string(16, 'j')),
      Event(std::string(17, 'k') + "\x80" + std::string(16, 'l')),
      Event(std::string(40, 'm') + "Ж\xD0"),
      Event(std::string(250, 'n') + "абвгдежзийклмноп"),
      Event(longCyrillic.substr(0, 100) + std::string(200, 'o')),
      Event(longRussian),
      Event(" " + longRussian + "漢"),
      // From the wire, the bytes after the last whole eight: letters only, seven of them, and
      // one (Ё) that only the byte-wise path converts.
      Event("абвгдежзийклмно"),
      Event("абвгдежзиЁ"),
      Event("abcdefgh«Ж"),
      // Below sixteen bytes an ASCII text is copied as two words (bytes, below four); one byte
      // outside ASCII anywhere sends it the general way.
      Event("a"), Event("abc"), Event("abcd"), Event("abcdefg"), Event("abcdefgh"), Event(std::string(15, 'p')),
      Event("abcdefgЖ"), Event("Жabcdefg"), Event("ab\xD0"), Event("abcdefghijkl\x80"), Event("aЖ"),
  };
  for (const auto& event : events) {
    SCOPED_TRACE(event.Text.substr(0, 20));
    const Bytes packet = DirectPacket(event);
    ASSERT_EQ(packet, GeneralPacket(event));
    std::vector<TEvRecord> decoded;
    ASSERT_TRUE(DecodeEventsPayload(packet.data() + 1, packet.size() - 2, decoded));
    EXPECT_EQ(decoded, GeneralEvents(PayloadOf(packet)));
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_LE(decoded[0].Text.size(), longCyrillic.size());
  }
}

// The body's last group, where the check starts, at every place a text's length can put it.
TEST(EventPacket, EveryTextLengthGivesTheGeneralEncodersBytes) {
  for (size_t length = 0; length <= 30; ++length) {
    for (const std::string& letter : {std::string("q"), std::string("Ж")}) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += letter;
      const TEvRecord event = Event(text);
      ASSERT_EQ(DirectPacket(event), GeneralPacket(event)) << length << " x " << letter;
    }
  }
}

// Every field at its place, whatever its bytes: random keys, times on either side of the epoch,
// equal and different, and texts of every length up to the limit.
TEST(EventPacket, AnyFieldValuesGiveTheGeneralEncodersBytes) {
  std::mt19937_64 random(27);
  std::uniform_int_distribution<int32_t> anyKey(INT32_MIN, INT32_MAX);
  std::uniform_real_distribution<double> anyTime(-693593.0, 2958465.0);
  std::uniform_int_distribution<int> byte(1, 255);
  for (size_t i = 0; i < 3000; ++i) {
    TEvRecord event{anyKey(random), anyKey(random), anyKey(random), anyKey(random), anyKey(random), anyKey(random),
                    anyTime(random), anyTime(random), anyTime(random), ""};
    if (i % 3 == 0) event.Time2 = event.Time1;
    if (i % 2 == 0) event.Time3 = event.Time2;
    std::string wire(i % (kEventTextMax + 1), ' ');
    for (char& c : wire) c = static_cast<char>(byte(random));
    event.Text = WireToUtf8(wire);
    ASSERT_EQ(DirectPacket(event), GeneralPacket(event)) << i;
  }
}

TEST(EventPacket, TimesWithoutCalendarFormThrowAndLeaveTheBufferAlone) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     platform::EncodeDate(9999, 12, 31) + 1.0, -693594.5}) {
    TDynArrayStream out;
    out.Append("ab", 2);
    EXPECT_THROW(AppendEventPacket(Event("t", bad), out), platform::EConvertError);
    EXPECT_THROW(BuildValuePacket(MakeEventsPacket(Event("t", bad))), platform::EConvertError);
    EXPECT_EQ(out.View(), "ab");
  }
}

// The quick answer inside the range and the exact one near its edges agree with the encoder.
TEST(EventPacket, CalendarFormIsKnownBeforeEncodingAtBothEdges) {
  const double first = platform::EncodeDate(1, 1, 1), end = platform::EncodeDate(9999, 12, 31) + 1.0;
  const double ms = platform::kOneMs;
  for (const double edge : {first, end})
    for (const double offset : {-1.5, -1.0, -0.5, -1.5 * ms, -ms, -0.5 * ms, -0.4 * ms, 0.0, 0.4 * ms, 0.5 * ms,
                                ms, 1.5 * ms, 0.5, 1.0, 1.5}) {
      const double value = edge + offset;
      uint8_t bytes[kCalendarDateBytes];
      bool encodes = true;
      try {
        EncodeCalendarDate(value, bytes);
      } catch (const platform::EConvertError&) {
        encodes = false;
      }
      EXPECT_EQ(HasCalendarForm(value), encodes) << std::setprecision(17) << value;
    }
}

TEST(EventPacket, SeveralEventsInOnePacketDecodeInOrder) {
  std::vector<Variant> items;
  for (int i = 0; i < 5; ++i) {
    TEvRecord e = Event(std::to_string(i));
    e.Key1 = i;
    items.push_back(EventToArray(e));
  }
  const Bytes packet =
      ToBytes(BuildValuePacket(Variant::ArrayOf({Variant::Integer(pkEvents), Variant::ArrayOf(std::move(items))})));
  std::vector<TEvRecord> decoded;
  ASSERT_TRUE(DecodeEventsPayload(packet.data() + 1, packet.size() - 2, decoded));
  ASSERT_EQ(decoded.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(decoded[i].Key1, i);
  EXPECT_EQ(decoded, GeneralEvents(PayloadOf(packet)));
}

TEST(EventPacket, OtherFormsAreLeftToTheGeneralDecoder) {
  const TEvRecord e = Event("t");
  auto packetOf = [](const Variant& v) { return ToBytes(BuildValuePacket(v)); };
  Variant typedKeys = Variant::Array(0, 9, static_cast<uint16_t>(VarType::Integer));
  const std::vector<Bytes> others = {
      packetOf(MakeBarePacket(pkEvSubscribeClear)),
      packetOf(MakeDataPacket(TDataRecord{})),
      // An extra element after the list, a typed array, a byte for an integer: all valid.
      packetOf(Variant::ArrayOf({Variant::Integer(pkEvents), Variant::ArrayOf({EventToArray(e)}), Variant::Integer(1)})),
      packetOf(Variant::ArrayOf({Variant::Integer(pkEvents), Variant::ArrayOf({typedKeys})})),
      packetOf(Variant::ArrayOf({Variant::Byte(pkEvents), Variant::ArrayOf({EventToArray(e)})})),
  };
  for (const Bytes& packet : others) {
    std::vector<TEvRecord> decoded;
    EXPECT_FALSE(DecodeEventsPayload(packet.data() + 1, packet.size() - 2, decoded));
  }
}

// Whatever the direct decoder accepts, the general one reads the same way.
TEST(EventPacket, DamagedPayloadsAreRefusedOrReadAsTheGeneralDecoderReadsThem) {
  std::mt19937 random(7);
  const Bytes packet = DirectPacket(Event("damage"));
  const Bytes payload = PayloadOf(packet);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes damaged = payload;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < edits; ++k) {
      const size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = static_cast<uint8_t>(0x80 | random()); break;
        case 1: damaged.erase(damaged.begin() + static_cast<ptrdiff_t>(at)); break;
        default: damaged.resize(at); break;
      }
      if (damaged.empty()) break;
    }
    std::vector<TEvRecord> decoded;
    if (DecodeEventsPayload(damaged.data(), damaged.size(), decoded)) {
      ++accepted;
      EXPECT_EQ(decoded, GeneralEvents(damaged));
    }
  }
  // The check value rejects nearly all damage.
  EXPECT_LT(accepted, 200);
}

TEST(CheckValues, XmodemContinuesFromAnyCut) {
  const uint8_t text[] = "123456789abcdefghijklmnopqrstuvwxyz";
  const size_t n = sizeof text - 1;
  for (size_t cut = 0; cut <= n; ++cut)
    EXPECT_EQ(Crc16XmodemUpdate(Crc16Xmodem(text, cut), text + cut, n - cut), Crc16Xmodem(text, n)) << cut;
}

TEST(CalendarDate, BytesFollowTheCalendarAndReadBackAsEncodeDateTimeGives) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> anyDay(-693593.0, 2958465.0);
  std::uniform_real_distribution<double> nearDay(45000.0, 45003.0);  // the day cache turning over
  for (int i = 0; i < 20000; ++i) {
    const double value = (i % 2) ? anyDay(random) : nearDay(random);
    uint8_t bytes[kCalendarDateBytes];
    EncodeCalendarDate(value, bytes);
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDate(value, y, mo, d);
    platform::DecodeTime(value, h, mi, s, ms);
    const uint8_t expected[kCalendarDateBytes] = {uint8_t(d), uint8_t(mo), uint8_t(y), uint8_t(y >> 8), uint8_t(h),
                                                  uint8_t(mi), uint8_t(s), uint8_t(ms & 0xFF), uint8_t(ms >> 8)};
    ASSERT_TRUE(std::equal(bytes, bytes + kCalendarDateBytes, expected)) << value;
    double back = 0;
    ASSERT_TRUE(DecodeCalendarDate(bytes, back));
    EXPECT_EQ(back, platform::EncodeDateTime(y, mo, d, h, mi, s, ms));
  }
  // Streams of times a few milliseconds apart, one way and the other, and two streams taking
  // turns (a sender whose Time2 is another day's): across seconds, midnight and the epoch, and
  // at the half milliseconds where the rounding turns.
  for (const double start : {45306.5 - 0.01, 45307.0 - 0.0003, 0.00002, -0.00002, -3.99999, 2958465.99999}) {
    for (const double step : {platform::kOneMs, -platform::kOneMs * 3, platform::kOneMs * 0.5}) {
      for (int i = 0; i < 3000; ++i) {
        const double value = start + i * step;
        const double other = (i % 3 == 0) ? value + 1.5 : 0.0;
        for (const double time : {value, other}) {
          if (!HasCalendarForm(time)) continue;
          uint8_t bytes[kCalendarDateBytes];
          EncodeCalendarDate(time, bytes);
          int y, mo, d, h, mi, s, ms;
          platform::DecodeDate(time, y, mo, d);
          platform::DecodeTime(time, h, mi, s, ms);
          const uint8_t expected[kCalendarDateBytes] = {uint8_t(d),  uint8_t(mo), uint8_t(y), uint8_t(y >> 8),
                                                        uint8_t(h),  uint8_t(mi), uint8_t(s), uint8_t(ms & 0xFF),
                                                        uint8_t(ms >> 8)};
          ASSERT_TRUE(std::equal(bytes, bytes + kCalendarDateBytes, expected)) << start << " + " << i << " steps";
        }
      }
    }
  }
  // Fields that name no date or time.
  for (const auto& fields : std::vector<std::array<int, 7>>{
           {2023, 2, 29, 0, 0, 0, 0}, {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
           {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 0, 1000}, {0, 1, 1, 0, 0, 0, 0}}) {
    const uint8_t bytes[kCalendarDateBytes] = {uint8_t(fields[2]), uint8_t(fields[1]), uint8_t(fields[0]),
                                               uint8_t(fields[0] >> 8), uint8_t(fields[3]), uint8_t(fields[4]),
                                               uint8_t(fields[5]), uint8_t(fields[6] & 0xFF), uint8_t(fields[6] >> 8)};
    double value = 0;
    EXPECT_FALSE(DecodeCalendarDate(bytes, value)) << fields[0] << '-' << fields[1] << '-' << fields[2];
  }
}

}  // namespace
}  // namespace eventlink
