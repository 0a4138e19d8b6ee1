// The text rules of the exports' C boundary: cut output with its NUL, the full length answered,
// byte strings by length, UTF-8 cut only between characters.
#include <gtest/gtest.h>

#include <string>

#include "../exports/c_boundary.h"

namespace {

using testools::boundary::BytesIn;
using testools::boundary::TextIn;
using testools::boundary::TextOut;
using testools::boundary::Utf8Prefix;

TEST(CBoundary, TextOutCutsWithANulAndAnswersTheFullLength) {
  struct Case {
    int32_t size;
    std::string written;
  };
  const Case cases[] = {{16, "15.03.2024"}, {11, "15.03.2024"}, {10, "15.03.202"}, {1, ""}};
  for (const Case& c : cases) {
    std::string buffer(20, 'x');
    EXPECT_EQ(TextOut("15.03.2024", buffer.data(), c.size), 10) << c.size;
    EXPECT_EQ(std::string(buffer.c_str()), c.written) << c.size;
    EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 'x') << "nothing written past the buffer, size " << c.size;
  }
  EXPECT_EQ(TextOut("abc", nullptr, 0), 3);  // the length alone
  char untouched = 'x';
  EXPECT_EQ(TextOut("abc", &untouched, 0), 3);
  EXPECT_EQ(untouched, 'x');
}

TEST(CBoundary, InputsReadNullAsEmptyAndBytesByLength) {
  EXPECT_EQ(TextIn(nullptr), "");
  EXPECT_EQ(BytesIn(nullptr, 5), "");
  EXPECT_EQ(BytesIn("A\0B", 3), std::string("A\0B", 3));
  EXPECT_EQ(BytesIn("A\0B", -1), "A");  // negative: up to the NUL
}

TEST(CBoundary, Utf8PrefixNeverSplitsACharacter) {
  const std::string yes = "Да";  // 'Д' and 'а' take two bytes each
  EXPECT_EQ(Utf8Prefix(yes, 4), yes);
  EXPECT_EQ(Utf8Prefix(yes, 3), "Д");
  EXPECT_EQ(Utf8Prefix(yes, 1), "");
  EXPECT_EQ(Utf8Prefix("abc", 2), "ab");
}

}  // namespace
