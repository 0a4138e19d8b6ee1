/*
 * Tests a 7-bit coding. Each group of up to seven input bytes becomes the same bytes with the high
 * bit set, plus a flag byte: 0x80 with bit 6−k set when byte k had its high bit. Encode and Decode
 * size their output with SevenBitEncodedLength and SevenBitDecodedLength. EncodeByTheRule and
 * DecodeByTheRule apply the rule byte by byte, and the library coders are compared with them on
 * random input of every length. The two decoding rules, kFromFlag and kClearOnly, differ only for
 * damaged data.
 */
#include "platform/seven_bit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in) {
  Bytes out(SevenBitEncodedLength(in.size()));
  SevenBitEncode(in.data(), in.size(), out.data());
  return out;
}

Bytes Decode(const Bytes& in, SevenBitDecoding rule) {
  Bytes out(SevenBitDecodedLength(in.size()));
  SevenBitDecode(in.data(), in.size(), out.data(), rule);
  return out;
}

Bytes RandomBytes(size_t n, std::mt19937& random) {
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// The rule written out byte by byte, to check the word-wise coder against.
Bytes EncodeByTheRule(const Bytes& in) {
  Bytes out;
  for (size_t start = 0; start < in.size(); start += 7) {
    // The flag starts at 0x80, so every output byte, flags included, is at least 0x80.
    uint8_t flags = 0x80;
    for (size_t k = 0; k < 7 && start + k < in.size(); ++k) {
      out.push_back(in[start + k] | 0x80);
      // Byte k's high bit goes to flag bit 6−k. For example, 0x82 at k = 1 sets bit 5, which gives
      // the flag 0xA0.
      if (in[start + k] & 0x80) flags |= static_cast<uint8_t>(1u << (6 - k));
    }
    // A short last group still ends with its flag, so n bytes encode to n + ceil(n/7) bytes.
    out.push_back(flags);
  }
  return out;
}

TEST(SevenBitCode, KnownGroupsEncodeAsDocumented) {
  struct Case {
    Bytes in, out;
  } const cases[] = {
      {{}, {}},
      {{0x01, 0x82}, {0x81, 0x82, 0xA0}},
      {{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86}, {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0xFF}},
      {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x80, 0x87, 0x80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in), c.out);
    for (auto rule : {SevenBitDecoding::kFromFlag, SevenBitDecoding::kClearOnly}) EXPECT_EQ(Decode(c.out, rule), c.in);
  }
}

// The coder with room after its output: the same bytes, and nothing written beyond the room.
TEST(SevenBitCode, WithSlackTheSameBytesAndNothingPastTheSevenSpare) {
  std::mt19937 random(13);
  for (size_t n = 0; n <= 200; ++n) {
    const Bytes in = RandomBytes(n, random);
    const size_t length = SevenBitEncodedLength(n);
    // The fill value 0x5A marks the 16 bytes past the seven spare ones. All of them must still
    // hold it after SevenBitEncodeWithSlack, which may use only the seven bytes after the encoded
    // length.
    Bytes out(length + 7 + 16, 0x5A);
    SevenBitEncodeWithSlack(in.data(), n, out.data());
    ASSERT_EQ(Bytes(out.begin(), out.begin() + static_cast<ptrdiff_t>(length)), EncodeByTheRule(in)) << n << " bytes";
    ASSERT_EQ(std::count(out.begin() + static_cast<ptrdiff_t>(length + 7), out.end(), 0x5A), 16) << n << " bytes";
  }
}

TEST(SevenBitCode, EveryLengthMatchesTheByteRuleAndRoundTripsInPlace) {
  std::mt19937 random(7);
  for (size_t n = 0; n <= 200; ++n) {
    const Bytes in = RandomBytes(n, random);
    const Bytes encoded = Encode(in);
    ASSERT_EQ(encoded, EncodeByTheRule(in)) << n << " bytes";
    for (uint8_t b : encoded) ASSERT_GE(b, 0x80);
    ASSERT_EQ(SevenBitDecodedLength(encoded.size()), n);
    Bytes inPlace = encoded;
    // Decoding into its own input works because each group of 8 bytes gives 7, so the output never
    // overtakes the input. The call leaves the rule to its default argument.
    SevenBitDecode(inPlace.data(), inPlace.size(), inPlace.data());
    inPlace.resize(n);
    EXPECT_EQ(inPlace, in) << n << " bytes";
  }
}

// Both decoding rules written out byte by byte, for any bytes at all.
Bytes DecodeByTheRule(const Bytes& in, SevenBitDecoding rule) {
  Bytes out;
  for (size_t start = 0; start < in.size(); start += 8) {
    const size_t n = std::min<size_t>(8, in.size() - start);
    // A group of fewer than two bytes has no data, only a flag, and adds nothing to the output.
    if (n < 2) break;
    const unsigned flags = in[start + n - 1];
    for (size_t k = 0; k + 1 < n; ++k) {
      const unsigned highBit = ((flags >> (6 - k)) & 1) << 7;
      const uint8_t b = in[start + k];
      // kFromFlag takes the high bit from the flag. kClearOnly keeps the received high bit only
      // where the flag allows it, so it can clear that bit but never set it. For example, 0x01
      // with its flag bit set gives 0x81 under kFromFlag and 0x01 under kClearOnly.
      out.push_back(static_cast<uint8_t>(rule == SevenBitDecoding::kFromFlag ? (b & 0x7F) | highBit
                                                                              : b & (0x7F | highBit)));
    }
  }
  return out;
}

TEST(SevenBitCode, AnyBytesDecodeByTheRuleAtEveryLength) {
  std::mt19937 random(11);
  for (size_t n = 0; n <= 120; ++n) {
    const Bytes in = RandomBytes(n, random);
    for (auto rule : {SevenBitDecoding::kFromFlag, SevenBitDecoding::kClearOnly})
      ASSERT_EQ(Decode(in, rule), DecodeByTheRule(in, rule)) << n << " bytes";
  }
}

TEST(SevenBitCode, TheRulesDifferOnlyForADataByteWithoutItsHighBit) {
  // Nine data bytes in two groups, all sent without their high bit, every flag bit set.
  const Bytes damaged = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFF, 0x08, 0x09, 0xE0};
  EXPECT_EQ(Decode(damaged, SevenBitDecoding::kFromFlag),
            (Bytes{0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89}));
  EXPECT_EQ(Decode(damaged, SevenBitDecoding::kClearOnly),
            (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}));
}

TEST(SevenBitCode, ALastGroupOfOneByteCarriesNothing) {
  // The trailing 0xC1 is a group of one byte, so the decoded result is the seven bytes of the
  // first group only.
  const Bytes withStray = {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x80, 0xC1};
  EXPECT_EQ(Decode(withStray, SevenBitDecoding::kFromFlag), (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
}

}  // namespace
}  // namespace platform
