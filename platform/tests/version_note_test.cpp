/*
 * Tests the version note that the macro below embeds in this test program: the program reads its
 * own note, and ReadVersionNote reads it back from an intact copy of the executable, but fails
 * with an error text for empty, non-ELF, cut and damaged files and for a missing path. Damaged
 * cases are copies of the program's own file with bytes changed at fixed offsets, as each case
 * name says.
 */
#include "platform/version_note.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support/file_text.h"
#include "test_support/temp_folder.h"

// The macro takes a single version string, used both for the file and for the product version.
TESSARO_VERSION_NOTE_COMPANY("Tessaro test", "1.2.30.400", "Проверка платформы", "© 2024 Korvex", "Korvex");

namespace platform {
namespace {

TEST(VersionNote, ProgramReadsItsOwnNote) {
  std::string error;
  const auto note = OwnVersionNote(&error);
  ASSERT_TRUE(note) << error;
  EXPECT_EQ(note->ProductName, "Tessaro test");
  EXPECT_EQ(note->FileVersion, "1.2.30.400");
  EXPECT_EQ(note->ProductVersion, "1.2.30.400");
  EXPECT_EQ(note->FileDescription, "Проверка платформы");
  EXPECT_EQ(note->LegalCopyright, "© 2024 Korvex");
  EXPECT_EQ(note->CompanyName, "Korvex");
  // The macro gives no internal name, so it reads back empty.
  EXPECT_EQ(note->InternalName, "");
  // The dotted version string is also read as four 16-bit numbers.
  EXPECT_EQ(note->FileVersionNumbers, (std::array<uint16_t, 4>{1, 2, 30, 400}));
}

TEST(VersionNote, OtherFilesFailCleanly) {
  const test_support::TempFolder folder("note");
  const std::string& dir = folder.Path();
  const std::string self = test_support::ReadFileText("/proc/self/exe");
  // The copy must be longer than the offsets the damaged cases write to.
  ASSERT_GT(self.size(), 64u);

  // Each damaged case is a full copy with only bytes.size() bytes overwritten at offset.
  auto damaged = [&](size_t offset, const std::string& bytes) {
    std::string copy = self;
    copy.replace(offset, bytes.size(), bytes);
    return copy;
  };
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "just some text that is long enough to fill an ELF header, and then some more bytes...."},
      {"truncated", self.substr(0, 40)},
      {"elf32", damaged(4, std::string(1, '\x01'))},
      {"bigendian", damaged(5, std::string(1, '\x02'))},
      {"sections-beyond-end", damaged(0x28, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8))},
      {"no-sections", damaged(0x3C, std::string("\0\0", 2))},
      {"only-headers", self.substr(0, 4096)},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    test_support::WriteFileText(path, c.content);
    std::string error;
    EXPECT_FALSE(ReadVersionNote(path, &error)) << c.name;
    // Every failure must explain itself through the error text.
    EXPECT_FALSE(error.empty()) << c.name;
  }
  std::string error;
  EXPECT_FALSE(ReadVersionNote(dir + "/missing", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);

  // An intact copy at another path still reads, so the failures above come from the damage, not
  // from reading a copy.
  test_support::WriteFileText(dir + "/copy", self);
  const auto copy = ReadVersionNote(dir + "/copy", &error);
  ASSERT_TRUE(copy) << error;
  EXPECT_EQ(copy->ProductName, "Tessaro test");
}

}  // namespace
}  // namespace platform
