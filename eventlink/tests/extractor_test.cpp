/*
 * Checks how TEvPacketExtractor cuts a byte stream into value and text packets. Feed appends each
 * chunk, then calls NextPacket until it returns false, and collects LastErrors after every call.
 * Each packet is read twice, through PacketData/PacketLength and through PacketBuffer, and the two
 * reads must agree whether the packet arrived whole or was gathered across chunks. The cases cover
 * garbage before a packet, packets split or packed together, invalid bytes, the size limit and
 * byte-by-byte feeding. Each case is judged by the packet's kind, its payload and the error codes.
 */
#include <gtest/gtest.h>

#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/text_packet.h"
#include "eventlink/wire/value_packet.h"
#include "test_bytes.h"

namespace eventlink {
namespace {

using test::Bytes;
using test::kPacketOfFour;
using test::ToBytes;

// One packet as Feed saw it: the framing LastKind reported and the payload copied from
// PacketBuffer, which holds the bytes between the start and end markers.
struct Extracted {
  PacketFraming kind;
  Bytes payload;
};

// Appends each chunk and drains the extractor after it, as the connection does.
std::vector<Extracted> Feed(TEvPacketExtractor& x, const std::vector<Bytes>& chunks,
                            std::vector<int32_t>* errors = nullptr) {
  std::vector<Extracted> out;
  for (const Bytes& chunk : chunks) {
    x.Append(chunk.data(), chunk.size());
    for (;;) {
      const bool got = x.NextPacket();
      // Errors are read before the break, so the ones reported by the last, unsuccessful call for
      // each chunk are kept as well.
      if (errors) errors->insert(errors->end(), x.LastErrors().begin(), x.LastErrors().end());
      if (!got) break;
      // Where it lies (whole in one chunk) or gathered (split): the same bytes either way.
      const Bytes inPlace(x.PacketData(), x.PacketData() + x.PacketLength());
      out.push_back({x.LastKind(), ToBytes(x.PacketBuffer())});
      EXPECT_EQ(inPlace, out.back().payload);
    }
  }
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// kPacketOfFour without its first and last byte, which is the form in which the extractor hands
// back a payload.
const Bytes kPayloadOfFour(kPacketOfFour.begin() + 1, kPacketOfFour.end() - 1);

TEST(PacketExtractor, GarbageBeforeATextPacketIsSkippedAsOneError) {
  const Bytes text = ToBytes(BuildTextPacket(MakeHelloRecord("abc")));
  TEvPacketExtractor x;
  std::vector<int32_t> errors;
  // Three stray bytes ahead of the packet must give a single error entry with code 1, not one
  // entry per byte.
  const auto packets = Feed(x, {Concat({{'x', 'y', 'z'}, text})}, &errors);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, pfText);
  EXPECT_EQ(packets[0].payload, Bytes(text.begin() + 1, text.end() - 1));
  EXPECT_EQ(errors, (std::vector<int32_t>{1}));
}

TEST(PacketExtractor, PacketSplitOverThreeAppendsIsReturnedOnceAfterTheLast) {
  TEvPacketExtractor x;
  // The packet is split 1 + 11 + rest, so the first chunk is the start marker alone. Neither of
  // the first two chunks may produce a packet.
  const Bytes a(kPacketOfFour.begin(), kPacketOfFour.begin() + 1);
  const Bytes b(kPacketOfFour.begin() + 1, kPacketOfFour.begin() + 12);
  const Bytes c(kPacketOfFour.begin() + 12, kPacketOfFour.end());
  EXPECT_TRUE(Feed(x, {a, b}).empty());
  const auto packets = Feed(x, {c});
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, pfValue);
  EXPECT_EQ(packets[0].payload, kPayloadOfFour);
  // Nothing may stay buffered once the packet has been returned.
  EXPECT_EQ(x.PendingInput(), 0u);
}

TEST(PacketExtractor, CutTextPacketIsDroppedForTheValuePacketThatFollows) {
  TEvPacketExtractor x;
  std::vector<int32_t> errors;
  // A text start marker and twelve bytes that never close, then a value packet. The open text
  // packet is abandoned with the single code 2, and the value packet still comes out whole.
  const auto packets = Feed(x, {Concat({{'<'}, Bytes(12, 'A'), kPacketOfFour})}, &errors);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].kind, pfValue);
  EXPECT_EQ(packets[0].payload, kPayloadOfFour);
  EXPECT_EQ(errors, (std::vector<int32_t>{2}));
}

TEST(PacketExtractor, TwoPacketsInOneAppendComeFromTwoCalls) {
  TEvPacketExtractor x;
  const Bytes both = Concat({kPacketOfFour, kPacketOfFour});
  x.Append(both.data(), both.size());
  EXPECT_TRUE(x.NextPacket());
  EXPECT_EQ(ToBytes(x.PacketBuffer()), kPayloadOfFour);
  EXPECT_TRUE(x.NextPacket());
  EXPECT_EQ(ToBytes(x.PacketBuffer()), kPayloadOfFour);
  EXPECT_FALSE(x.NextPacket());
}

TEST(PacketExtractor, InvalidBytesAbandonThePacket) {
  struct Case {
    const char* name;
    Bytes stream;
    int32_t error;
  };
  const Case cases[] = {
      {"low byte in value packet", {0x02, 0x85, 0x41, 0x85, 0x03}, 3},
      {"non-hex in text packet", {'<', 'A', 'G', 'A', '>'}, 3},
      {"value end in text packet", {'<', 'A', 0x03}, 3},
      {"text start in value packet", {0x02, 0x85, '<', 'A'}, 2},
  };
  for (const Case& c : cases) {
    TEvPacketExtractor x;
    std::vector<int32_t> errors;
    // Each bad stream is followed by a good packet, so getting exactly one packet shows that
    // scanning resumed. The expected code only has to appear somewhere among the errors.
    EXPECT_TRUE(Feed(x, {c.stream, kPacketOfFour}, &errors).size() == 1) << c.name;
    EXPECT_NE(std::find(errors.begin(), errors.end(), c.error), errors.end()) << c.name;
  }
}

TEST(PacketExtractor, OversizedPacketIsDroppedAndScanningResumesAtTheNextMarker) {
  const size_t limit = TEvPacketExtractor::kMaxPacketBytes;
  // At the limit the packet still counts; one byte more and it is dropped.
  for (const size_t size : {limit, limit + 1}) {
    TEvPacketExtractor x;
    // The packet spans two chunks: size/2 filler bytes after the start marker, then the rest with
    // the end marker. The overflow is therefore found while gathering across appends. For size =
    // limit + 1 the expected error is the negation of size/2, the payload count held by the first
    // chunk.
    Bytes first(1, 0x02);
    first.insert(first.end(), size / 2, 0x80);
    Bytes second(size - size / 2, 0x80);
    second.push_back(0x03);
    std::vector<int32_t> errors;
    const auto packets = Feed(x, {first, second, kPacketOfFour}, &errors);
    if (size == limit) {
      ASSERT_EQ(packets.size(), 2u);
      EXPECT_EQ(packets[0].payload.size(), limit);
    } else {
      ASSERT_EQ(packets.size(), 1u);
      EXPECT_EQ(packets[0].payload, kPayloadOfFour);
      EXPECT_NE(std::find(errors.begin(), errors.end(), -static_cast<int32_t>(size / 2)), errors.end());
    }
  }
}

TEST(PacketExtractor, ByteByByteFeedingFindsEveryPacket) {
  const Bytes text = ToBytes(BuildTextPacket(MakeHelloRecord("n")));
  // Two stray bytes sit between packets. The middle packet is text, and the last one decodes to an
  // array holding the integer 4.
  const Bytes stream = Concat({kPacketOfFour, {0x00, 0xFF}, text, kPacketOfFour});
  std::vector<Bytes> chunks;
  for (uint8_t b : stream) chunks.push_back({b});
  TEvPacketExtractor x;
  const auto packets = Feed(x, chunks);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[1].kind, pfText);
  EXPECT_EQ(DecodeValuePayload(packets[2].payload.data(), packets[2].payload.size()),
            Variant::ArrayOf({Variant::Integer(4)}));
}

}  // namespace
}  // namespace eventlink
