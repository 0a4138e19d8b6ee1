/*
 * Tests TDynArrayStream, the growable byte buffer under the wire code. The cases cover capacity
 * growth, little-endian field writes and reads, bounds-checked ByteAt, and the clamping rules of
 * AppendRange and DeleteRange. StreamOf builds a stream that holds the given bytes.
 */
#include <gtest/gtest.h>

#include "eventlink/wire/dyn_array_stream.h"
#include "test_bytes.h"

namespace eventlink {
namespace {

using test::Bytes;
using test::ToBytes;

TDynArrayStream StreamOf(const Bytes& bytes) {
  TDynArrayStream s;
  s.Append(bytes.data(), bytes.size());
  return s;
}

TEST(DynArrayStream, CapacityGrowsInWholeStepsAndLengthIsThePosition) {
  TDynArrayStream s;
  s.WriteByte(1);
  // A first write allocates a whole 8192-byte step. The 8193 bytes that follow need a second step,
  // giving 16384. Clear resets the length but keeps the capacity.
  EXPECT_EQ(s.Capacity(), 8192u);
  const Bytes block(8192, 0xAA);
  s.Append(block.data(), block.size());
  EXPECT_EQ(s.Capacity(), 16384u);
  EXPECT_EQ(s.Length(), 8193u);
  s.Clear();
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Capacity(), 16384u);
}

TEST(DynArrayStream, LittleEndianFieldsReadBack) {
  TDynArrayStream s;
  s.WriteWord(0x1234);
  s.WriteInt32(-2);
  s.WriteDouble(1.5);
  s.WriteShortString("abc");
  // 0x1234 is stored low byte first as 34 12, and -2 as FE FF FF FF.
  EXPECT_EQ(ToBytes(s, 6), (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF}));
  s.SetPosition(0);
  EXPECT_EQ(s.ReadWord(), 0x1234);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_EQ(s.ReadDouble(), 1.5);
  EXPECT_EQ(s.ReadShortString(), "abc");
  // Every field has been read, so one more byte is past the end and throws.
  EXPECT_THROW(s.ReadByte(), EStreamError);
}

TEST(DynArrayStream, ByteAtOutsideTheContentRaisesWithTheIndex) {
  TDynArrayStream s = StreamOf({1, 2, 3});
  EXPECT_EQ(s.ByteAt(2), 3);
  try {
    s.ByteAt(3);
    FAIL() << "no exception";
  } catch (const EDynArrayStream& e) {
    // The message carries the index that failed.
    EXPECT_STREQ(e.what(), "Превышен индекс массива 3");
  }
  EXPECT_THROW(s.ByteAt(-1), EDynArrayStream);
}

TEST(DynArrayStream, AppendRangeCutsOrIgnoresOutOfRangeRequests) {
  struct Case {
    ptrdiff_t start, count;
    Bytes expected;
  };
  // (3, 10) is cut to the two bytes that remain. A negative start, a start at the end, and a zero
  // or negative count all append nothing.
  const Case cases[] = {
      {1, 2, {9, 2, 3}}, {3, 10, {9, 4, 5}}, {-1, 2, {9}},
      {5, 1, {9}},       {0, 0, {9}},        {0, -3, {9}},
  };
  const TDynArrayStream source = StreamOf({1, 2, 3, 4, 5});
  for (const Case& c : cases) {
    TDynArrayStream target = StreamOf({9});
    target.AppendRange(source, c.start, c.count);
    EXPECT_EQ(ToBytes(target), c.expected) << c.start << "," << c.count;
  }
  TDynArrayStream self = StreamOf({1, 2});
  // Appending a stream to itself copies its two original bytes exactly once.
  self.AppendRange(self, 0, 2);
  EXPECT_EQ(ToBytes(self), (Bytes{1, 2, 1, 2}));
}

TEST(DynArrayStream, DeleteRangeMovesTheRestDownAndThePositionBack) {
  struct Case {
    ptrdiff_t start, count;
    Bytes expected;
  };
  // (3, 9) is cut at the end and leaves 1, 2, 3. A start outside the content or a zero count
  // leaves the stream unchanged.
  const Case cases[] = {
      {0, 2, {3, 4, 5}}, {1, 1, {1, 3, 4, 5}}, {3, 9, {1, 2, 3}},
      {5, 1, {1, 2, 3, 4, 5}}, {-1, 1, {1, 2, 3, 4, 5}}, {0, 0, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    TDynArrayStream s = StreamOf({1, 2, 3, 4, 5});
    s.DeleteRange(c.start, c.count);
    EXPECT_EQ(ToBytes(s), c.expected) << c.start << "," << c.count;
    s.WriteByte(7);  // appending continues at the new end
    // The byte lands at index expected.size(), which shows the write position moved back to the
    // new length.
    EXPECT_EQ(s.ByteAt(static_cast<ptrdiff_t>(c.expected.size())), 7);
  }
}

}  // namespace
}  // namespace eventlink
