/*
 * Tests the Registry class and its file-backed hives. Each root key is kept as a .reg text file,
 * such as HKLM.reg, in the folder that the Registries fixture provides. Tests write values through
 * one Registry and read them back through another. They check the file text, and they feed
 * hand-written and UTF-16 input to ParseRegText and HiveFile::Load to check the line numbers of
 * parse errors. Forked children check that parallel writers and a killed writer leave a whole
 * hive, and that a write replaces the file instead of rewriting it. Errors come out as
 * ERegistryException, whose message MessageOf captures.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "test_support/file_text.h"
#include "test_support/scoped_registry_folder.h"

namespace platform {
namespace {

using test_support::ReadFileText;
using test_support::ScopedRegistryFolder;
using test_support::WriteFileText;

// The trailing backslash is part of the constant; OpenKey and OpenKeyReadOnly accept it, as the
// tests that use it show.
const std::string kTavorKey = "Software\\Korvex\\Tavor\\";

// Each test of this fixture gets its own hive folder for as long as folder_ lives, and the tests
// look up hive files such as HKLM.reg inside it.
class Registries : public ::testing::Test {
 protected:
  ScopedRegistryFolder folder_;
};

// Runs f and returns the message of the ERegistryException it throws, or "<no exception>" when f
// returns normally. An exception of any other type is not caught and reaches the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.what();
  }
  return "<no exception>";
}

// The strings cover the empty string, quotes, backslashes at both ends, Cyrillic text, line
// breaks, tabs, and text that looks like a key line, a comment or an assignment. The integers
// reach both ends of int32, and the blobs range from empty to 300 bytes.
TEST_F(Registries, EveryTypeAndOddStringsSurviveTheFile) {
  const std::vector<std::string> strings = {
      "", "plain", "say \"hi\"", "C:\\Logs\\", "\\\\server\\share\\", "ends with \\",
      "\\\"", "Программный модуль Тавор", "two\nlines\r\n", "tab\there", "[not a key]",
      "; not a comment", "=\"", "**:15:00"};
  const std::vector<int32_t> ints = {0, 3, -1, INT32_MIN, INT32_MAX};
  std::vector<uint8_t> longBlob(300);
  // The byte value wraps at 256. For example, i = 37 gives 259, which is stored as 3.
  for (size_t i = 0; i < longBlob.size(); ++i) longBlob[i] = static_cast<uint8_t>(i * 7);
  const std::vector<std::vector<uint8_t>> blobs = {{}, {0x01, 0x02}, {0x00, 0xFF}, longBlob};

  {
    // The writer lives in its own scope, so every read below goes through a separate Registry
    // object and not the one that wrote.
    Registry reg(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kTavorKey, true));
    for (size_t i = 0; i < strings.size(); ++i) reg.WriteString("S" + std::to_string(i), strings[i]);
    for (size_t i = 0; i < ints.size(); ++i) reg.WriteInteger("I" + std::to_string(i), ints[i]);
    for (size_t i = 0; i < blobs.size(); ++i) reg.WriteBinaryData("B" + std::to_string(i), blobs[i]);
    // An empty name is the key's default value, which the file shows as @= (checked below).
    reg.WriteString("", "default value");
    // A value name with quotes and a trailing backslash. Below it is read back with its letters in
    // a different case.
    reg.WriteString("Имя \"с\" кавычками\\", "x");
  }
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly(kTavorKey));
  for (size_t i = 0; i < strings.size(); ++i) EXPECT_EQ(reg.ReadString("S" + std::to_string(i)), strings[i]);
  for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(reg.ReadInteger("I" + std::to_string(i)), ints[i]);
  for (size_t i = 0; i < blobs.size(); ++i) EXPECT_EQ(reg.ReadBinaryData("B" + std::to_string(i)), blobs[i]);
  EXPECT_EQ(reg.ReadString(""), "default value");
  // Names match without regard to case, and this holds for Cyrillic letters too.
  EXPECT_EQ(reg.ReadString("имя \"С\" КАВЫЧКАМИ\\"), "x");

  // The file is plain .reg text, and writing what was read gives the same text back.
  const std::string text = ReadFileText(folder_.File("HKLM.reg"));
  // A prefix check (rfind at position 0): the header, a blank line, then the Software section
  // first, even though that key holds no values of its own.
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n", 0), 0u);
  // Integers are written as dword with eight hex digits.
  EXPECT_NE(text.find("\"I1\"=dword:00000003\n"), std::string::npos);
  EXPECT_NE(text.find("\"B1\"=hex:01,02\n"), std::string::npos);
  // Embedded quotes are written with a backslash before them.
  EXPECT_NE(text.find("\"S2\"=\"say \\\"hi\\\"\"\n"), std::string::npos);
  EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);
  // Loading the hive and formatting it again gives the same text, byte for byte, as the file that
  // Registry wrote.
  EXPECT_EQ(FormatHive(HiveFile(HKEY_LOCAL_MACHINE).Load(), HKEY_LOCAL_MACHINE), text);
}

TEST_F(Registries, NamesAreCaseInsensitiveButKeepTheirCase) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\Tavor", true));
  reg.WriteInteger("ComNumber", 1);
  // The same name in another case overwrites the value and does not add one. ReadInteger gives 3,
  // and GetValueNames lists only the first spelling, ComNumber.
  reg.WriteInteger("COMNUMBER", 3);
  reg.WriteString("Пароль", "1");
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\korvex\\tAVOR", false));
  // CurrentPath returns the spelling passed to OpenKey, not the case of the stored keys.
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE\\korvex\\tAVOR");
  EXPECT_EQ(reg.ReadInteger("comnumber"), 3);
  EXPECT_TRUE(reg.ValueExists("ПАРОЛЬ"));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"ComNumber", "Пароль"}));
  // A leading backslash makes the path start at the root and not at the key that is open.
  ASSERT_TRUE(reg.OpenKey("\\software\\KORVEX", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Tavor"});
}

TEST_F(Registries, WrongTypeAndMissingValuesFailLikeTheFamilyClass) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kTavorKey, true));
  reg.WriteInteger("ComNumber", 3);
  reg.WriteString("Password", "481526");
  reg.WriteBinaryData("Blob", std::vector<uint8_t>{1, 2, 3});

  // Each read checks the stored type first: a string, integer, bool or binary read of a value of
  // another type throws the same "Invalid data type" message.
  EXPECT_EQ(MessageOf([&] { reg.ReadString("ComNumber"); }), "Invalid data type for 'ComNumber'");
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Password"); }), "Invalid data type for 'Password'");
  EXPECT_EQ(MessageOf([&] { reg.ReadBool("Blob"); }), "Invalid data type for 'Blob'");
  EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Password"); }), "Invalid data type for 'Password'");
  uint8_t small[2];
  // The buffer overload on a 3-byte blob with a 2-byte buffer also answers with the "Invalid data
  // type" message.
  EXPECT_EQ(MessageOf([&] { reg.ReadBinaryData("Blob", small, 2); }), "Invalid data type for 'Blob'");

  // Missing values: integer and bool reads throw, string and binary reads return empty results,
  // and GetDataSize returns -1.
  EXPECT_EQ(MessageOf([&] { reg.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(MessageOf([&] { reg.ReadBool("Missing"); }), "Failed to get data for 'Missing'");
  EXPECT_EQ(reg.ReadString("Missing"), "");
  EXPECT_TRUE(reg.ReadBinaryData("Missing").empty());
  EXPECT_EQ(reg.GetDataSize("Missing"), -1);
  EXPECT_EQ(reg.GetDataType("ComNumber"), RegDataType::Integer);

  reg.WriteInteger("Flag", 7);
  EXPECT_TRUE(reg.ReadBool("Flag"));  // any non-zero integer
  // A bool is stored as an integer, so false reads back as 0.
  reg.WriteBool("Flag", false);
  EXPECT_EQ(reg.ReadInteger("Flag"), 0);
}

TEST_F(Registries, KeysOpenCreateAndDelete) {
  Registry reg(HKEY_LOCAL_MACHINE);
  // Before any write the hive holds no keys, not even Software.
  EXPECT_FALSE(reg.OpenKey("Software\\Korvex\\EventServer", false));
  EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Korvex\\EventServer"));
  EXPECT_FALSE(reg.KeyExists("Software"));

  // Opening with create set makes every missing key along the path.
  ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\TessaroSys\\BLD\\A", true));
  reg.WriteInteger("IdDriver", 5);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Korvex\\TessaroSys", false));
  ASSERT_TRUE(reg.OpenKey("BLD", false));  // relative to the open key
  EXPECT_EQ(reg.CurrentPath(), "Software\\Korvex\\TessaroSys\\BLD");
  // CreateKey works relative to the open key and leaves BLD open: HasSubKeys and GetKeyNames below
  // still describe BLD.
  EXPECT_TRUE(reg.CreateKey("B"));
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"A", "B"}));

  // Writes need a key opened for writing.
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\Korvex\\TessaroSys\\BLD\\A"));
  EXPECT_EQ(reg.ReadInteger("IdDriver"), 5);
  // A key opened read-only refuses writes with "Failed to set data", and DeleteValue returns
  // false.
  EXPECT_EQ(MessageOf([&] { reg.WriteInteger("IdDriver", 6); }), "Failed to set data for 'IdDriver'");
  EXPECT_FALSE(reg.DeleteValue("IdDriver"));
  reg.CloseKey();
  // After CloseKey no key is open, so writes fail in the same way.
  EXPECT_EQ(MessageOf([&] { reg.WriteInteger("X", 1); }), "Failed to set data for 'X'");

  // A key deleted by somebody else after it was opened takes no writes.
  Registry other(HKEY_LOCAL_MACHINE);
  // reg opens A, then other deletes A's parent. reg's next write fails instead of bringing the
  // deleted key back.
  ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\TessaroSys\\BLD\\A", false));
  EXPECT_TRUE(other.DeleteKey("Software\\Korvex\\TessaroSys\\BLD"));  // with its subkeys
  EXPECT_EQ(MessageOf([&] { reg.WriteInteger("IdDriver", 6); }), "Failed to set data for 'IdDriver'");
  EXPECT_FALSE(other.KeyExists("Software\\Korvex\\TessaroSys\\BLD\\A"));
  EXPECT_TRUE(other.KeyExists("Software\\Korvex\\TessaroSys"));
  // Deleting a key that is already gone returns false, and so does an empty path.
  EXPECT_FALSE(other.DeleteKey("Software\\Korvex\\TessaroSys\\BLD"));
  EXPECT_FALSE(other.DeleteKey(""));

  ASSERT_TRUE(reg.OpenKey("\\Software\\Korvex", false));
  reg.WriteString("Gone", "x");
  // DeleteValue matches the name without regard to case, and a second delete of the same value
  // returns false.
  EXPECT_TRUE(reg.DeleteValue("gone"));
  EXPECT_FALSE(reg.ValueExists("Gone"));
  EXPECT_FALSE(reg.DeleteValue("Gone"));

  // The hives are separate files.
  Registry user;
  // A default-constructed Registry has HKEY_CURRENT_USER as its root. Its hive is a separate file,
  // so the keys written under HKEY_LOCAL_MACHINE are not visible to it.
  EXPECT_EQ(user.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(user.KeyExists("Software\\Korvex"));
}

TEST_F(Registries, HandEditedFileParsesWithCommentsContinuationsAndOtherTypes) {
  // The hand-written file has a leading byte-order mark, CRLF line ends, a comment, spaces around
  // '=', a dword with fewer than eight digits, a hex line continued with a trailing backslash, and
  // two hex(n) types.
  WriteFileText(folder_.File("HKLM.reg"),
                "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
                "\r\n"
                "; edited by hand\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\EventServer]\r\n"
                "\"ServerIP\" = \"10.0.0.1\"\r\n"
                "\"ServerPort\"=dword:7e8\r\n"
                "@=\"default\"\r\n"
                "\"Blob\"=hex:01,02,\\\r\n"
                "  03,04\r\n"
                "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
                "\"Multi\"=hex(7):61,00,00,00,00,00\r\n");
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Korvex\\EventServer"));
  EXPECT_EQ(reg.ReadString("ServerIP"), "10.0.0.1");
  // The dword digits are hex: 7e8 = 7·256 + 14·16 + 8 = 2024.
  EXPECT_EQ(reg.ReadInteger("ServerPort"), 2024);
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadBinaryData("Blob"), (std::vector<uint8_t>{1, 2, 3, 4}));
  // A hex(2) value reads as a string, but GetDataType tells it apart as ExpandString. hex(7) has
  // no type of its own here and reports Unknown.
  EXPECT_EQ(reg.ReadString("Path"), "%A%");
  EXPECT_EQ(reg.GetDataType("Path"), RegDataType::ExpandString);
  EXPECT_EQ(reg.GetDataType("Multi"), RegDataType::Unknown);

  // A write keeps the types it does not know.
  ASSERT_TRUE(reg.OpenKey("\\Software\\Korvex\\EventServer", false));
  // The write rewrites the whole hive. Values of types Registry does not handle keep their hex(n)
  // form, and the lines now end in LF alone, since the expected text has no CR before the newline.
  reg.WriteInteger("ClientBufSize", 0);
  const std::string text = ReadFileText(folder_.File("HKLM.reg"));
  EXPECT_NE(text.find("\"Multi\"=hex(7):61,00,00,00,00,00\n"), std::string::npos);
  EXPECT_NE(text.find("\"Path\"=hex(2):25,00,41,00,25,00,00,00\n"), std::string::npos);
}

TEST_F(Registries, SyntaxErrorNamesFileAndLineAndTheFileIsNeverReplaced) {
  const std::string broken =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Tavor]\n"
      "\"ComNumber\"=dword:00000003\n"
      "\"Password\"=\"481526\n"
      "\"Attempts\"=dword:00000001\n";
  const std::string path = folder_.File("HKLM.reg");
  WriteFileText(path, broken);

  Registry reg(HKEY_LOCAL_MACHINE);
  try {
    reg.OpenKeyReadOnly(kTavorKey);
    FAIL() << "a broken hive opened";
  } catch (const ERegistryParseError& e) {
    EXPECT_EQ(e.Source(), path);
    // Lines are counted from 1, and the message carries path:line: in front.
    EXPECT_EQ(e.Line(), 5);
    EXPECT_NE(std::string(e.what()).find(path + ":5:"), std::string::npos) << e.what();
  }
  // Writes and deletes parse the hive first and throw too. The broken file is left byte for byte
  // as it was, not replaced by a new hive.
  EXPECT_THROW(reg.OpenKey("Software\\New", true), ERegistryParseError);
  EXPECT_THROW(Registry(HKEY_LOCAL_MACHINE).DeleteKey("Software"), ERegistryParseError);
  EXPECT_EQ(ReadFileText(path), broken);
}

TEST(RegTextParse, BadInputsReportTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"REGEDIT5\n", 1},
      {"\n\nWindows Registry Editor Version 5.00\n\"A\"=\"x\"\n", 4},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A\n", 2},
      {"Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\A]\n", 2},
      {"Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE]\n", 2},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=dword:123456789\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=dword:12g\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=hex:01,,02\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=hex:01,\\\n  zz\n", 4},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=hex:01,\\\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=hex(4):01,02\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"=\"x\" trailing\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\n\"A\"\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKLM\\A]\nA=1\n", 3},
      {"Windows Registry Editor Version 5.00\n[-HKLM\\A]\n\"A\"=\"x\"\n", 3},
  };
  for (const Case& c : cases) {
    try {
      ParseRegText(c.text, "in.reg");
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const ERegistryParseError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.text << " -> " << e.what();
    }
  }
}

// The registry editor of Windows exports in UTF-16LE with a byte-order mark.
TEST(RegistryText, Utf16ExportOfTheWindowsRegistryEditorParses) {
  // Builds UTF-16LE bytes: the byte-order mark FF FE, then each code unit with its low byte first.
  auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    return bytes;
  };
  const RegText parsed = ParseRegText(utf16(u"Windows Registry Editor Version 5.00\r\n\r\n"
                                            u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvex\\Tavor]\r\n"
                                            u"\"LogFolder\"=\"C:\\\\Журнал\"\r\n"
                                            u"\"ComNumber\"=dword:00000003\r\n"),
                                      "export.reg");
  ASSERT_EQ(parsed.sections.size(), 1u);
  // The section path leaves out the root and keeps the file's case, SOFTWARE.
  EXPECT_EQ(parsed.sections[0].path, "SOFTWARE\\Korvex\\Tavor");
  ASSERT_EQ(parsed.sections[0].entries.size(), 2u);
  // The doubled backslash in the file stands for one backslash in the value.
  EXPECT_EQ(parsed.sections[0].entries[0].value.text, "C:\\Журнал");
  EXPECT_EQ(parsed.sections[0].entries[1].value.dword, 3u);
  try {
    ParseRegText(utf16(u"Windows Registry Editor Version 5.00\r\n[HKLM\\A]\r\n\"A\"=dword:12g\r\n"), "export.reg");
    ADD_FAILURE() << "parsed";
  } catch (const ERegistryParseError& e) {
    // Error lines are counted the same way in UTF-16 input.
    EXPECT_EQ(e.Line(), 3);
  }
}

// A section of another root inside a hive fails at that section's line, here 3 in the HKCU file.
TEST_F(Registries, KeyOfAnotherRootInAHiveIsAnError) {
  WriteFileText(folder_.File("HKCU.reg"),
                "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n");
  try {
    HiveFile(HKEY_CURRENT_USER).Load();
    FAIL();
  } catch (const ERegistryParseError& e) {
    EXPECT_EQ(e.Line(), 3);
  }
}

// Runs `body` in a child process; answers its pid. The child exits 0 when body returns.
pid_t ForkChild(const std::function<void()>& body) {
  // A child process is used so that the writes and the kill run in a separate process. body's
  // exceptions become exit code 1, and _exit ends the child without running the parent's copied
  // atexit handlers or flushing its copied stdio buffers.
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    try {
      body();
    } catch (...) {
      code = 1;
    }
    ::_exit(code);
  }
  return pid;
}

int WaitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Returns -1 when the child did not exit normally, for example after SIGKILL.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two processes each write 200 names to one key at the same time. Finding all 400 afterwards shows
// that neither process's replacement of the hive dropped the other's values.
TEST_F(Registries, TwoProcessesWritingOneHiveLoseNothing) {
  constexpr int kWrites = 200;
  auto writer = [](const std::string& prefix) {
    return [prefix] {
      Registry reg(HKEY_LOCAL_MACHINE);
      if (!reg.OpenKey("Software\\Korvex\\Shared", true)) throw std::runtime_error("open");
      for (int i = 0; i < kWrites; ++i) reg.WriteInteger(prefix + std::to_string(i), i);
    };
  };
  const pid_t a = ForkChild(writer("A"));
  const pid_t b = ForkChild(writer("B"));
  ASSERT_EQ(WaitExit(a), 0);
  ASSERT_EQ(WaitExit(b), 0);

  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Korvex\\Shared"));
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(reg.ReadInteger("A" + std::to_string(i)), i);
    EXPECT_EQ(reg.ReadInteger("B" + std::to_string(i)), i);
  }
}

// Three rounds, each killing a writer at a random moment. Each round then checks that the hive
// still parses, its lock can be taken again, and no earlier key was lost.
TEST_F(Registries, KilledWriterLeavesAWholeHive) {
  std::mt19937 rng(std::random_device{}());
  for (int round = 0; round < 3; ++round) {
    // The key and its values exist before the writer starts, so whatever moment the kill
    // lands at, a missing key or value is data the dying writer destroyed.
    const std::string key = "Software\\Korvex\\Round" + std::to_string(round);
    {
      Registry reg(HKEY_LOCAL_MACHINE);
      ASSERT_TRUE(reg.OpenKey(key, true));
      reg.WriteInteger("Counter", 0);
      reg.WriteString("Last", "0");
    }
    const pid_t pid = ForkChild([key] {
      Registry reg(HKEY_LOCAL_MACHINE);
      reg.OpenKey(key, false);
      for (int i = 1; i < 100000; ++i) {
        reg.WriteInteger("Counter", i);
        reg.WriteString("Last", std::to_string(i));
      }
    });
    // rng() % 40 is 0 to 39, so the kill lands 5 to 44 ms after the fork.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
    ::kill(pid, SIGKILL);
    WaitExit(pid);

    // The hive parses and its lock is free, and every earlier round's key is still there.
    Registry reg(HKEY_LOCAL_MACHINE);
    for (int earlier = 0; earlier <= round; ++earlier) {
      EXPECT_TRUE(reg.KeyExists("Software\\Korvex\\Round" + std::to_string(earlier)))
          << "round " << earlier << " lost at round " << round;
    }
    ASSERT_TRUE(reg.OpenKey(key, false)) << "key lost at round " << round;
    ASSERT_TRUE(reg.ValueExists("Counter"));
    const int counter = reg.ReadInteger("Counter");
    const std::string last = reg.ReadString("Last");
    // Counter is written before Last, so a kill between the two leaves Last one step behind. For
    // example, Counter 57 with Last "56" is a whole hive; any other pair is not.
    EXPECT_TRUE(last == std::to_string(counter) || last == std::to_string(counter - 1))
        << "Counter " << counter << " Last " << last;
    // A write that succeeds here shows that the killed writer left no lock held.
    reg.WriteInteger("Counter", 0);
    EXPECT_EQ(reg.ReadInteger("Counter"), 0);
  }
}

// A write puts a new file in place of the hive (a new inode) and never rewrites the one a
// reader may hold open: the reader keeps the whole old hive.
TEST_F(Registries, WriteReplacesTheHiveFileInsteadOfRewritingIt) {
  Registry reg(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\Replace", true));
  reg.WriteString("Value", "old");
  const std::string hive = folder_.File("HKLM.reg");
  const std::string before = ReadFileText(hive);
  ASSERT_NE(before.find("old"), std::string::npos);

  // Holds the current hive file open, so the write below can be checked against the exact inode
  // that was held.
  const int held = ::open(hive.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct stat heldStat {};
  ASSERT_EQ(::fstat(held, &heldStat), 0);

  reg.WriteString("Value", "new");

  struct stat nowStat {};
  ASSERT_EQ(::stat(hive.c_str(), &nowStat), 0);
  EXPECT_NE(nowStat.st_ino, heldStat.st_ino) << "the hive was rewritten in place";
  // Reading the held descriptor through /proc still gives the old text, so the old file was never
  // rewritten.
  EXPECT_EQ(ReadFileText("/proc/self/fd/" + std::to_string(held)), before);
  ::close(held);
  EXPECT_NE(ReadFileText(hive).find("new"), std::string::npos);
}

TEST(RegistryPaths, RootedPathsTakeFullAndShortRootNames) {
  HKEY root{};
  std::string rest;
  // A short root name in lower case is accepted. In the value, doubled backslashes collapse to one
  // and a trailing backslash is dropped.
  ASSERT_TRUE(SplitRootedKeyPath("hklm\\Software\\\\Korvex\\", root, rest));
  EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(rest, "Software\\Korvex");
  ASSERT_TRUE(SplitRootedKeyPath("HKEY_CLASSES_ROOT", root, rest));
  EXPECT_EQ(root, HKEY_CLASSES_ROOT);
  EXPECT_EQ(rest, "");
  // HKEY_USERS is not a root this function accepts, so it returns false.
  EXPECT_FALSE(SplitRootedKeyPath("HKEY_USERS\\x", root, rest));
}

}  // namespace
}  // namespace platform
