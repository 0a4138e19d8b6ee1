// String, file and module utilities.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "TesTools.h"
#include "platform/codepage.h"
#include "test_support/temp_folder.h"

namespace {

// Fills a TStringList through TStringListAdd and clears it in the destructor so that every case
// frees its entries. The list starts with zero counts and null storage.
struct List {
  explicit List(std::initializer_list<const char*> lines) {
    for (const char* line : lines) TStringListAdd(&list, line, 0);
  }
  ~List() { TStringListClear(&list); }
  TStringList list{0, 0, nullptr};
};

}  // namespace

TEST(StringUtilities, PositionsAndParts) {
  // BackPos returns the 1-based position of the last character of the last occurrence, found left
  // to right without overlaps. For "aa" in "aaa", the match at 1 to 2 leaves no second match, so
  // the result is 2. It returns 0 when the pattern is absent or empty.
  EXPECT_EQ(BackPos(".", "a.b.c"), 4);
  EXPECT_EQ(BackPos("ab", "xxabyyab"), 8);
  EXPECT_EQ(BackPos("z", "abc"), 0);
  EXPECT_EQ(BackPos("aa", "aaa"), 2) << "occurrences do not overlap";
  EXPECT_EQ(BackPos("", "abc"), 0);
  EXPECT_TRUE(StringInString("b", "abc"));
  EXPECT_FALSE(StringInString("", "abc"));
  const List parts{"x", "bc"};
  EXPECT_TRUE(OneOfStringsInString(&parts.list, "abc"));
  EXPECT_FALSE(OneOfStringsInString(&parts.list, "ab"));
  EXPECT_FALSE(OneOfStringsInString(nullptr, "ab"));
  const List others{"=", ";"};
  // LeadingPos reports the position of "#" only if no string of the other list appears before it;
  // otherwise, or when "#" is absent, it returns 0. A null list has nothing to compete, so "#"
  // alone decides.
  EXPECT_EQ(LeadingPos("#", "ab#c=d", &others.list), 3);
  EXPECT_EQ(LeadingPos("#", "a=b#c", &others.list), 0) << "another part comes first";
  EXPECT_EQ(LeadingPos("#", "abc", &others.list), 0);
  EXPECT_EQ(LeadingPos("#", "a#", nullptr), 2);
}

TEST(StringUtilities, PathsAndPieces) {
  struct Case {
    std::string (*f)(const std::string&);
    const char* in;
    const char* out;
  } cases[] = {
      {LastKey, "Software\\Korvex\\TessaroSys", "TessaroSys"}, {LastKey, "Plain", "Plain"},
      {ExtractOnlyName, "/opt/x/a.b.txt", "a.b"},             {ExtractOnlyName, "/opt/x.d/README", "README"},
      {SlashedPath, "/opt/x", "/opt/x/"},                     {SlashedPath, "/opt/x/", "/opt/x/"},
      {SlashedPath, "", ""},                                   {RemoveSpaces, " a b  c ", "abc"},
      {TrimEOL, "\r\nx\r\n\n", "x"},                           {TrimEOL, "a\r\nb", "a\r\nb"},
      {CopyStr, "copy", "copy"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.in;
  // The start index is 1-based: 3 gives "cdef", while 0 or a start past the end gives an empty
  // string.
  EXPECT_EQ(CopyToEnd("abcdef", 3), "cdef");
  EXPECT_EQ(CopyToEnd("abcdef", 0), "");
  EXPECT_EQ(CopyToEnd("abcdef", 7), "");
  EXPECT_EQ(CopyToEnd("", 1), "");
  EXPECT_EQ(LeadingZeros("42", 5), "00042");
  EXPECT_EQ(LeadingZeros("42", 1), "42");
  // Padding is capped at 255 characters, and a width shorter than the text leaves it as it is.
  EXPECT_EQ(LeadingZeros("", 1000).size(), 255u);
  EXPECT_EQ(BooleanToStr(true), "Да");
  EXPECT_EQ(BooleanToStr(false), "Нет");
}

// Decimal values must fit a signed 32-bit integer and may have a sign and leading blanks. Hex
// takes a $, x or 0X prefix and wraps as unsigned 32-bit, so $FFFFFFFF is -1 and $100000000 fails.
// On invalid text, StringToInteger returns the given default.
TEST(StringUtilities, TheIntegerFormAndNumbers) {
  struct Case {
    const char* text;
    bool valid;
    int32_t value;
  } integers[] = {
      {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX}, {"2147483648", false, 0},
      {"  42", true, 42},               {"42 x", false, 0},              {"+7", true, 7},
      {"$1F", true, 31},                {"x10", true, 16},               {"0X10", true, 16},
      {"-$10", true, -16},              {"$FFFFFFFF", true, -1},         {"$100000000", false, 0},
      {"", false, 0},                   {"-", false, 0},                 {"$", false, 0},
      {"12a", false, 0},                {"0x", false, 0},
  };
  for (const Case& c : integers) {
    EXPECT_EQ(IsValidInteger(c.text), c.valid) << c.text;
    EXPECT_EQ(StringToInteger(c.text, -99), c.valid ? c.value : -99) << c.text;
  }
  EXPECT_FALSE(IsValidInteger("17 "));
  // StringToInteger trims blanks and control characters on both sides, while IsValidInteger
  // rejects a trailing blank.
  EXPECT_EQ(StringToInteger("\t 17\r\n", 0), 17) << "blanks and control characters around are dropped";

  // Numbers use a dot as the decimal separator and allow a signed exponent. A comma, a lone dot, a
  // bare "e" or a trailing blank makes them invalid.
  struct Number {
    const char* text;
    bool valid;
  } numbers[] = {{"1", true},     {" -1.5", true}, {"1.", true},   {".5", true},  {"1e10", true}, {"1.5E-3", true},
                 {"1,5", false},  {"1e", false},   {".", false},   {"", false},   {"1 ", false},  {"--1", false},
                 {"+.5e+2", true}};
  for (const Number& n : numbers) EXPECT_EQ(IsValidNumber(n.text), n.valid) << n.text;

  // Block 2 of width 3 starts at character 4, so "001002003" yields "002" and "001$F" yields the
  // cut hex block "$F".
  EXPECT_EQ(CharBlockToInt("001002003", 2, 3), 2);
  EXPECT_EQ(CharBlockToInt("001$F", 2, 3), 15) << "a block reaching past the end is cut";
  try {
    CharBlockToInt("001ab2003", 2, 3);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'ab2' is not a valid integer value");
  }
}

// The conversions map between CP866 and CP1251 byte for byte: the length is kept, all 256 byte
// values map, and ASCII passes through unchanged.
TEST(StringUtilities, CodePagesConvertByteForByte) {
  const std::string russian = "Привет, Ёлка! 123";
  EXPECT_EQ(DOS2Win(platform::Utf8ToCp866(russian)), platform::Utf8ToCp1251(russian));
  EXPECT_EQ(Win2DOS(platform::Utf8ToCp1251(russian)), platform::Utf8ToCp866(russian));
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(DOS2Win(all).size(), 256u);
  EXPECT_EQ(DOS2Win("plain ASCII"), "plain ASCII");
}

TEST(FileUtilities, AttributesSizesInstancesAndModules) {
  struct Attr {
    int32_t value;
    bool file, folder;
  } attrs[] = {{0, true, false},     {7, true, false},     {33, true, false},   {39, true, false}, {128, true, false},
               {160, false, false},  {256 + 5, true, false}, {2048, true, false}, {4103, true, false},
               {64, false, false},   {32 + 256, false, false}, {16, false, true}, {144, false, true},
               {16 + 32 + 3, false, true}, {4112 + 7, false, true}, {16 + 128 + 1, false, false}};
  // Each value is checked against both predicates; some combinations, such as 64 and 32+256, count
  // as neither a file nor a folder.
  for (const Attr& a : attrs) {
    EXPECT_EQ(IsFileAttr(a.value), a.file) << a.value;
    EXPECT_EQ(IsFolderAttr(a.value), a.folder) << a.value;
  }

  const test_support::TempFolder scratch("testools-files");
  const std::string& dir = scratch.Path();
  std::ofstream(dir + "/five") << "12345";
  EXPECT_EQ(GetFileSize(dir + "/five"), 5);
  // A missing file gives -1, while an unreadable one throws EInOutError. That check is skipped
  // when running as root, since root ignores permissions.
  EXPECT_EQ(GetFileSize(dir + "/missing"), -1);
  if (::geteuid() != 0) {  // root opens anything
    std::filesystem::permissions(dir + "/five", std::filesystem::perms::none);
    EXPECT_THROW(GetFileSize(dir + "/five"), EInOutError);
  }

  // The first call with a name returns false and later calls return true; the process id makes the
  // name unique for each run.
  const std::string name = "testools-instance-" + std::to_string(::getpid());
  EXPECT_FALSE(AppInstanceExists(name));
  EXPECT_TRUE(AppInstanceExists(name));

  void* module = ::dlopen("libm.so.6", RTLD_NOW);
  ASSERT_NE(module, nullptr);
  // FreeAndNilLibrary unloads the module and sets the handle to null; calling it again with a null
  // handle does nothing.
  FreeAndNilLibrary(module);
  EXPECT_EQ(module, nullptr);
  FreeAndNilLibrary(module);  // a null handle stays null
  EXPECT_EQ(module, nullptr);
}
