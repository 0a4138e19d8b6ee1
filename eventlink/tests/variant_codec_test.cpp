/*
 * Tests SerializeVariant and DeserializeVariant, the tagged binary form of Variant: a tag byte,
 * then a little-endian body for that kind, with arrays carrying a header and then their elements
 * recursively. Encode and Decode wrap a value or bytes in a TDynArrayStream. ErrorOf turns an
 * EDinamicByteArray into its message, so refusals can be compared with the kMsg constants. Later
 * cases check Variant's own conversions between numbers, strings, booleans and dates.
 */
#include <gtest/gtest.h>

#include <limits>

#include "eventlink/wire/variant_codec.h"
#include "platform/datetime.h"
#include "test_bytes.h"

namespace eventlink {
namespace {

using test::Bytes;
using test::ToBytes;

Bytes Encode(const Variant& v) {
  TDynArrayStream s;
  SerializeVariant(v, s);
  return ToBytes(s);
}

Variant Decode(const Bytes& bytes) {
  TDynArrayStream s;
  s.Append(bytes.data(), bytes.size());
  // Reading starts at the stream's position, so it is moved back to the first byte.
  s.SetPosition(0);
  return DeserializeVariant(s);
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EDinamicByteArray& e) {
    return e.what();
  }
  // Returned when nothing is thrown; other exception types propagate out of ErrorOf.
  return "(no EDinamicByteArray)";
}

TEST(VariantCodec, EachKindTravelsAsItsTagAndComesBackAsTheWireKind) {
  const platform::DateTime when = platform::EncodeDateTime(2015, 3, 29, 2, 30, 15, 250);
  struct Case {
    const char* name;
    Variant in;
    Bytes bytes;
    Variant out;
  };
  // Several kinds share one wire kind, so the value read back can differ from the one written.
  // Empty and null both go as tag 0 and come back empty. Byte and smallint widen to the tag 3
  // integer. Single and currency become tag 4 doubles: CurrencyScaled(25000) reads back as 2.5.
  // Wide strings travel as tag 6 like other strings. The two Cyrillic characters take one byte
  // each behind the 16-bit length. Array(5, 4) keeps its bounds 5 and 4 with no elements.
  const Case cases[] = {
      {"empty", Variant(), {0x00}, Variant()},
      {"null", Variant::Null(), {0x00}, Variant()},
      {"byte", Variant::Byte(200), {0x01, 0xC8}, Variant::Integer(200)},
      {"true", Variant::Boolean(true), {0x02, 0xFF}, Variant::Boolean(true)},
      {"false", Variant::Boolean(false), {0x02, 0x00}, Variant::Boolean(false)},
      {"smallint", Variant::Smallint(-2), {0x03, 0xFE, 0xFF, 0xFF, 0xFF}, Variant::Integer(-2)},
      {"integer", Variant::Integer(4), {0x03, 0x04, 0, 0, 0}, Variant::Integer(4)},
      {"double", Variant::Double(1.5), {0x04, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, Variant::Double(1.5)},
      {"single", Variant::Single(0.25f), {0x04, 0, 0, 0, 0, 0, 0, 0xD0, 0x3F}, Variant::Double(0.25)},
      {"currency", Variant::CurrencyScaled(25000), {0x04, 0, 0, 0, 0, 0, 0, 0x04, 0x40},
       Variant::Double(2.5)},
      {"date", Variant::Date(when), {0x05, 0x1D, 0x03, 0xDF, 0x07, 0x02, 0x1E, 0x0F, 0xFA, 0x00},
       Variant::Date(when)},
      {"cyrillic string", Variant::String("Яд"), {0x06, 0x02, 0x00, 0xDF, 0xE4}, Variant::String("Яд")},
      {"wide string", Variant::WideString("ok"), {0x06, 0x02, 0x00, 'o', 'k'}, Variant::String("ok")},
      {"array", Variant::ArrayOf({Variant::Integer(4)}),
       {0x07, 0x0C, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x04, 0, 0, 0},
       Variant::ArrayOf({Variant::Integer(4)})},
      {"empty array", Variant::Array(5, 4),
       {0x07, 0x0C, 0x00, 0x01, 0x00, 5, 0, 0, 0, 4, 0, 0, 0}, Variant::Array(5, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.in), c.bytes) << c.name;
    EXPECT_EQ(Decode(c.bytes), c.out) << c.name;
  }
}

TEST(VariantCodec, DateComesBackEqualToTheMillisecondAndIgnoresTheFlagBit) {
  const platform::DateTime when = platform::EncodeDateTime(2015, 3, 29, 2, 30, 15, 250);
  // The final byte is 0x80 here instead of 0x00: its top bit is ignored on reading.
  EXPECT_EQ(Decode({0x05, 0x1D, 0x03, 0xDF, 0x07, 0x02, 0x1E, 0x0F, 0xFA, 0x80}).AsDateTime(), when);
  // Month 13 and 1000 ms are impossible.
  EXPECT_THROW(Decode({0x05, 0x1D, 0x0D, 0xDF, 0x07, 0, 0, 0, 0, 0}), platform::EConvertError);
  EXPECT_THROW(Decode({0x05, 0x1D, 0x03, 0xDF, 0x07, 0, 0, 0, 0xE8, 0x03}), platform::EConvertError);
  // NaN and 1e12 lie outside the calendar range, so encoding throws.
  EXPECT_THROW(Encode(Variant::Date(std::numeric_limits<double>::quiet_NaN())), platform::EConvertError);
  EXPECT_THROW(Encode(Variant::Date(1e12)), platform::EConvertError);
}

TEST(VariantCodec, LongStringCarriesItsLengthInSixteenBits) {
  const Bytes bytes = Encode(Variant::String(std::string(300, 'x')));
  // 300 is 0x012C, stored low byte first after the tag, so the encoding is 3 + 300 bytes.
  ASSERT_EQ(bytes.size(), 303u);
  EXPECT_EQ(bytes[1], 0x2C);
  EXPECT_EQ(bytes[2], 0x01);
  // 65,535 bytes still fit; one more cannot be represented and is refused.
  EXPECT_EQ(Encode(Variant::String(std::string(65535, 'x'))).size(), 65538u);
  EXPECT_EQ(ErrorOf([] { Encode(Variant::String(std::string(65536, 'x'))); }), kMsgStringTooLong);
}

TEST(VariantCodec, UnencodableValuesAreRefusedWithTheirMessages) {
  // Int64, LongWord and an array of Word have no tag and are refused, as is a multi-dimensional
  // array.
  EXPECT_EQ(ErrorOf([] { Encode(Variant::Int64(1)); }), kMsgUnknownElementType);
  EXPECT_EQ(ErrorOf([] { Encode(Variant::LongWord(1)); }), kMsgUnknownElementType);
  EXPECT_EQ(ErrorOf([] { Encode(Variant::ArrayOf({Variant::Word(1)})); }), kMsgUnknownElementType);
  EXPECT_EQ(ErrorOf([] { Encode(Variant::MultiDimArray(2)); }), kMsgNotOneDimensional);
  Variant misbounded = Variant::ArrayOf({Variant::Integer(1)});
  // Moving highBound without changing the element storage makes encoding throw
  // std::invalid_argument, not EDinamicByteArray.
  misbounded.ArrayData().highBound = 5;
  EXPECT_THROW(Encode(misbounded), std::invalid_argument);
  // Tag 8 is unknown. In the header that follows, 0x02 stands where a valid header has 0x01, and
  // it is reported as an unknown dimension.
  EXPECT_EQ(ErrorOf([] { Decode({0x08}); }), kMsgUnknownElementType);
  EXPECT_EQ(ErrorOf([] { Decode({0x07, 0x0C, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }),
            kMsgUnknownDimension);
}

TEST(VariantCodec, HostileArrayHeadersFailWithoutHugeAllocations) {
  // Two billion elements announced in a few bytes.
  Bytes huge = {0x07, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F};
  huge.insert(huge.end(), 17, 0x00);
  EXPECT_THROW(Decode(huge), EStreamError);
  // Truncated element bodies.
  EXPECT_THROW(Decode({0x07, 0x0C, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x03, 0x04}), EStreamError);
  EXPECT_THROW(Decode({0x06, 0x05, 0x00, 'a'}), EStreamError);

  // Nesting is bounded both ways, so neither side can recurse without end.
  Bytes deep;
  // Each header announces one element, bounds 0..0, so kMaxArrayNesting + 1 levels reach the limit
  // before the final tag is read.
  for (int level = 0; level < kMaxArrayNesting + 1; ++level) {
    const Bytes header = {0x07, 0x0C, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    deep.insert(deep.end(), header.begin(), header.end());
  }
  deep.push_back(0x00);
  EXPECT_EQ(ErrorOf([&] { Decode(deep); }), kMsgNestedTooDeep);
  Variant nested = Variant::Integer(1);
  // Exactly kMaxArrayNesting levels still round trip, and one more level is refused when encoding.
  for (int level = 0; level < kMaxArrayNesting; ++level) nested = Variant::ArrayOf({nested});
  EXPECT_NO_THROW(Decode(Encode(nested)));
  EXPECT_EQ(ErrorOf([&] { Encode(Variant::ArrayOf({nested})); }), kMsgNestedTooDeep);
}

TEST(VariantCodec, TypedArraysConvertTheirElementsOnReading) {
  // A typed array with bounds -1..0 comes back with elements of type Byte, so elements are
  // converted to the array's element type on reading.
  Variant bytes = Variant::Array(-1, 0, static_cast<uint16_t>(VarType::Byte));
  bytes.At(-1) = Variant::Byte(7);
  bytes.At(0) = Variant::Byte(255);
  const Variant back = Decode(Encode(bytes));
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(back.At(0).Type(), VarType::Byte);
  // A header whose element type no array can have is damage.
  EXPECT_EQ(ErrorOf([] { Decode({0x07, 0x14, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}); }),
            kMsgUnknownElementType);
  // A byte array holding 300 cannot be stored.
  EXPECT_THROW(Decode({0x07, 0x11, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x2C, 0x01, 0, 0}),
               EVariantTypeCastError);
}

TEST(VariantConversions, NumbersStringsAndDatesConvertOrFail) {
  // Strings are trimmed, and a comma is accepted as the decimal point. 3.5 rounds to 4, in line
  // with half to even. true converts to -1 and an empty Variant to 0. Dates print as
  // day.month.year with an unpadded hour.
  EXPECT_EQ(Variant::String(" 42 ").AsInteger(), 42);
  EXPECT_EQ(Variant::String("2.5").AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant::String("3,5").AsDouble(), 3.5);
  EXPECT_EQ(Variant::Double(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant::Boolean(true).AsInteger(), -1);
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant::Date(42000.75).AsDouble(), 42000.75);
  EXPECT_EQ(Variant::Integer(7).AsDateTime(), 7.0);
  EXPECT_TRUE(Variant::String("true").AsBoolean());
  EXPECT_FALSE(Variant::Integer(0).AsBoolean());
  EXPECT_EQ(Variant::Integer(-12).AsString(), "-12");
  EXPECT_EQ(Variant::Double(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant::Date(platform::EncodeDateTime(2015, 3, 29, 2, 30, 15, 0)).AsString(),
            "29.03.2015 2:30:15");
  EXPECT_EQ(Variant::Boolean(false).AsString(), "False");

  // Failures raise EVariantTypeCastError: text that is not a number, "inf", an empty string, 3e9
  // (beyond int32), Null, and arrays.
  EXPECT_THROW(Variant::String("abc").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::String("inf").AsDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant::String("").AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Double(3e9).AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsInteger(), EVariantTypeCastError);
  EXPECT_THROW(Variant::ArrayOf({}).AsString(), EVariantTypeCastError);
  EXPECT_THROW(Variant::ArrayOf({}).AsDouble(), EVariantTypeCastError);
}

}  // namespace
}  // namespace eventlink
