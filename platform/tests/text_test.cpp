/*
 * Tests the ASCII helpers: TrimBlanks drops only spaces and tabs at both ends, the hex helpers are
 * checked against a reference over all 256 byte values, and IsAscii accepts only bytes below 0x80.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AsciiText, TrimBlanksRemovesSpacesAndTabsOnly) {
  struct Case {
    std::string_view in, out;
  } const cases[] = {
      {"", ""},           {" \t ", ""},          {"  a b\t", "a b"},
      {"\r\nx\r\n", "\r\nx\r\n"},  // line breaks are not blanks
      {"\xC2\xA0x", "\xC2\xA0x"},  // nor is a UTF-8 no-break space
  };
  // The input is printed in quotes so leading and trailing blanks show in a failure message.
  for (const Case& c : cases) EXPECT_EQ(TrimBlanks(c.in), c.out) << '"' << c.in << '"';
}

TEST(AsciiText, HexDigitsReadBothCasesAndRejectEverythingElse) {
  // Each byte value is checked, so any stray match outside 0-9, a-f and A-F fails.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    int expected = -1;
    if (c >= '0' && c <= '9') expected = c - '0';
    if (c >= 'a' && c <= 'f') expected = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') expected = c - 'A' + 10;
    EXPECT_EQ(HexDigitValue(c), expected) << "byte " << b;
    EXPECT_EQ(IsHexDigit(c), expected >= 0) << "byte " << b;
  }
  // Round trip: each value 0 to 15, written as an upper-case digit, reads back as itself.
  for (unsigned v = 0; v < 16; ++v) EXPECT_EQ(HexDigitValue(UpperHexDigit(v)), static_cast<int>(v));
  EXPECT_EQ(UpperHexDigit(0xAB), 'B');  // only the low nibble counts
}

TEST(AsciiText, AsciiStopsBelowTheHighBit) {
  EXPECT_TRUE(IsAscii(""));
  // An explicit length keeps the NUL byte inside the view; NUL and 0x7F are both still ASCII.
  EXPECT_TRUE(IsAscii(std::string_view("\0\x7F", 2)));
  EXPECT_FALSE(IsAscii("abc\x80"));
  EXPECT_FALSE(IsAscii("Время"));
}

}  // namespace
}  // namespace platform
