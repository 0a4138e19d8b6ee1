#include <gtest/gtest.h>

#include "tavor/device_codec.h"

using namespace tavor;
using platform::EncodeDateTime;

namespace {

TEST(TavorCodec, BcdAndYearBytes) {
  EXPECT_EQ(EncodeBcd(24), 0x24);
  EXPECT_EQ(EncodeBcd(12), 0x12);
  EXPECT_EQ(EncodeBcd(0), 0x00);
  EXPECT_EQ(EncodeBcd(99), 0x99);
  EXPECT_EQ(DecodeBcd(0x59), 59);
  // Nibbles above 9 are not refused: 0x1A reads as 1*10 + 10.
  EXPECT_EQ(DecodeBcd(0x1A), 20);
  EXPECT_EQ(EncodeYear(2024), 0x24);
  EXPECT_EQ(EncodeYear(2000), 0x00);
  EXPECT_EQ(EncodeYear(2099), 0x99);
}

TEST(TavorCodec, PasswordPacksTwoDigitsToAByteEarlierDigitHigh) {
  EXPECT_EQ(PackPassword("481526"), (Bytes{0x48, 0x15, 0x26}));
  EXPECT_TRUE(PackPassword("12345").empty());
  EXPECT_TRUE(PackPassword("1234567").empty());
  EXPECT_THROW(PackPassword("+12345"), platform::EConvertError);
  EXPECT_THROW(PackPassword("0x1234"), platform::EConvertError);
}

TEST(TavorCodec, WriteRequestCarriesPasswordTimeAndChecksumOfNineBytes) {
  const auto t = platform::DateTimeToSystemTime(EncodeDateTime(2024, 12, 5, 14, 7, 9, 20));
  const Bytes request = BuildWriteRequest("481526", t);
  const Bytes expected{0x77, 0x09, 0x48, 0x15, 0x26, 0x14, 0x07, 0x09, 0x05, 0x12, 0x24,
                       static_cast<uint8_t>(0x48 + 0x15 + 0x26 + 0x14 + 0x07 + 0x09 + 0x05 + 0x12 + 0x24)};
  EXPECT_EQ(request, expected);
  // A password of another length adds no bytes: the request is 9 bytes long.
  EXPECT_EQ(BuildWriteRequest("12345", t).size(), 9u);
}

Bytes Reply(std::initializer_list<uint8_t> head, std::initializer_list<uint8_t> body, int trailing = 0) {
  Bytes r(head);
  const size_t start = r.size() - 1;  // the last byte of `head` is the start byte
  r.insert(r.end(), body);
  r.insert(r.end(), static_cast<size_t>(trailing), 0x33);
  r.push_back(Checksum8(r.data() + start + 1, r.size() - start - 1));
  return r;
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  TimeReply::Outcome outcome;
  size_t start;
  uint8_t status;
};

class TimeReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TimeReplies, Decodes) {
  const ReplyCase& c = GetParam();
  const TimeReply r = DecodeTimeReply(c.reply.data(), c.reply.size());
  EXPECT_EQ(r.outcome, c.outcome) << c.name;
  if (c.outcome == TimeReply::Outcome::Ok) {
    EXPECT_EQ(r.start, c.start) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_DOUBLE_EQ(r.deviceTime, EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)) << c.name;
  }
}

// Time 2024-03-05 14:07:09, two spare bytes, status.
#define TIME 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0xAA, 0xBB

INSTANTIATE_TEST_SUITE_P(
    Replies, TimeReplies,
    ::testing::Values(
        // Exactly 11 bytes: the checksum is byte 10 and covers bytes 1 to 9.
        ReplyCase{"eleven bytes", Reply({0x0A}, {TIME, 0x80}), TimeReply::Outcome::Ok, 0, 0x80},
        ReplyCase{"garbage before the start byte", Reply({0xFF, 0x13, 0x0A}, {TIME, 0x20}), TimeReply::Outcome::Ok, 2, 0x20},
        // Trailing bytes are covered by the checksum; the last byte is always the checksum.
        ReplyCase{"trailing bytes", Reply({0x0A}, {TIME, 0x40}, 3), TimeReply::Outcome::Ok, 0, 0x40},
        // Without any 0x0A the first byte is taken as the start byte.
        ReplyCase{"no start byte", Reply({0x55}, {TIME, 0x00}), TimeReply::Outcome::Ok, 0, 0x00},
        ReplyCase{"ten bytes", Bytes{0x0A, TIME, 0x00}, TimeReply::Outcome::TooShort, 0, 0},
        ReplyCase{"wrong checksum", [] { Bytes r = Reply({0x0A}, {TIME, 0x00}); ++r.back(); return r; }(),
                  TimeReply::Outcome::BadChecksum, 0, 0},
        ReplyCase{"month 13", Reply({0x0A}, {0x24, 0x13, 0x05, 0x14, 0x07, 0x09, 0, 0, 0}),
                  TimeReply::Outcome::Malformed, 0, 0},
        ReplyCase{"hour 25", Reply({0x0A}, {0x24, 0x03, 0x05, 0x25, 0x07, 0x09, 0, 0, 0}),
                  TimeReply::Outcome::Malformed, 0, 0},
        // The start byte at count - 10: the status byte is the last byte and also the checksum
        // of the eight bytes between them.
        ReplyCase{"status byte is the checksum", Bytes{0x55, 0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0x00, 0x00, 0x50},
                  TimeReply::Outcome::Ok, 1, 0x50},
        ReplyCase{"status byte is a wrong checksum", Bytes{0x55, 0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0x00, 0x00, 0x51},
                  TimeReply::Outcome::BadChecksum, 0, 0},
        // One byte later the status byte would lie past the end.
        ReplyCase{"status byte past the end", Bytes{0x55, 0x55, 0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0x00, 0x50},
                  TimeReply::Outcome::Malformed, 0, 0},
        // The start byte lies so late that the fields would run past the end: never read there.
        ReplyCase{"start byte too late", Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09},
                  TimeReply::Outcome::Malformed, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(TavorCodec, BufferTraceAndTimeText) {
  EXPECT_EQ(HexTrace("TX: ", {0x73}), "TX: 73_");
  EXPECT_EQ(HexTrace("RX: ", {0x0A, 0xFF, 0x7c}), "RX: 0A_FF_7C_");
  EXPECT_EQ(HexTrace("RX: ", {}), "");
  EXPECT_EQ(TraceTimeText(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0)), "05.03.2024 14:07:09:000");
  EXPECT_EQ(TraceTimeText(EncodeDateTime(2024, 12, 31, 23, 59, 59, 987)), "31.12.2024 23:59:59:987");
}

TEST(TavorCodec, DiscrepancyAndSecondsRoundHalfToEven) {
  const auto device = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(DiscrepancyMs(device + 1800500 * platform::kOneMs, device), 1800500);
  EXPECT_EQ(DiscrepancyMs(device - 9499 * platform::kOneMs, device), 9499);
  struct {
    int64_t ms, s;
  } cases[] = {{9499, 9}, {10499, 10}, {1500, 2}, {2500, 2}, {1800499, 1800}, {1800500, 1800}, {1801500, 1802}, {0, 0}, {501, 1}};
  for (auto c : cases) EXPECT_EQ(RoundMsToSeconds(c.ms), c.s) << c.ms;
}

TEST(TavorCodec, IntegerCheckOfThePassword) {
  for (const char* ok : {"481526", "  12", "-5", "+7", "$1F", "x1f", "0x1F", "2147483647", "-2147483648", "007"})
    EXPECT_TRUE(IsIntegerText(ok)) << ok;
  for (const char* bad : {"", "   ", "12a", "12 ", "abc", "2147483648", "$", "0x", "1.5", "--1"})
    EXPECT_FALSE(IsIntegerText(bad)) << bad;
}

}  // namespace
