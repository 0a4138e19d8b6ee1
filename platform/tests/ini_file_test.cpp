/*
 * Exercises IniFile on real files in a fresh folder per test, comparing the exact bytes written
 * and reading them back through a second IniFile to show the values reached the disk.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include "test_support/file_text.h"
#include "test_support/temp_folder.h"

namespace platform {
namespace {

using test_support::ReadFileText;
using test_support::WriteFileText;

class IniFiles : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"ini"};
  // Members initialise in declaration order, so folder_ must stay first: dir_ refers to its path
  // and path_ is built from it.
  const std::string& dir_ = folder_.Path();
  const std::string path_ = folder_.File("Tempora.ini");
};

TEST_F(IniFiles, ModuleSettingsRoundTripWithDefaults) {
  IniFile ini(path_);
  // Without a file, every read answers its default.
  EXPECT_EQ(ini.ReadString("TimeDrvGnss", "Port", "COM1"), "COM1");  // no file yet
  EXPECT_EQ(ini.ReadInteger("TimeDrvGnss", "BaudRate", 9600), 9600);
  EXPECT_FALSE(ini.ReadBool("TimeDrvGnss", "bAutoStart", false));

  ini.WriteString("TimeDrvGnss", "Port", "/dev/pts/7");
  ini.WriteInteger("TimeDrvGnss", "HourOffset", -3);
  ini.WriteBool("TimeDrvGnss", "bAutoStart", true);
  ini.WriteBool("TimeDrvGnss", "bSynchroMode", false);
  ini.WriteString("Модуль", "Имя", "Значение с = и ;");

  // Keys follow in write order, booleans are stored as 1 and 0, a new section starts after a blank
  // line, and '=' or ';' after the first '=' stays in the value.
  EXPECT_EQ(ReadFileText(path_),
            "[TimeDrvGnss]\nPort=/dev/pts/7\nHourOffset=-3\nbAutoStart=1\nbSynchroMode=0\n\n"
            "[Модуль]\nИмя=Значение с = и ;\n");
  IniFile again(path_);
  // Section and key names match without regard to case, Cyrillic ones included.
  EXPECT_EQ(again.ReadString("timedrvgnss", "PORT", ""), "/dev/pts/7");
  EXPECT_EQ(again.ReadInteger("TimeDrvGnss", "HourOffset", 100), -3);
  EXPECT_TRUE(again.ReadBool("TimeDrvGnss", "bAutoStart", false));
  EXPECT_FALSE(again.ReadBool("TimeDrvGnss", "bSynchroMode", true));
  EXPECT_EQ(again.ReadString("МОДУЛЬ", "имя", ""), "Значение с = и ;");
}

TEST_F(IniFiles, ReadsIntegersAndBooleansLikeTheRuntime) {
  WriteFileText(path_,
                "[S]\nDec=42\nNeg=-2147483648\nHex=0x1F\nDollar=$FFFFFFFF\nBig=2147483648\n"
                "Word=abc\nEmpty=\nSpaced =  7  \nQuoted=\" padded \"\nTwo=2\nTrue=true\n");
  IniFile ini(path_);
  struct Case {
    const char* key;
    int32_t expected;
  };
  // Big overflows int32 and Word is no number, so both give the default 60; $FFFFFFFF keeps its
  // bit pattern as -1, and Spaced is trimmed around '='.
  for (const Case& c : {Case{"Dec", 42}, Case{"Neg", INT32_MIN}, Case{"Hex", 31}, Case{"Dollar", -1},
                        Case{"Big", 60}, Case{"Word", 60}, Case{"Empty", 60}, Case{"Spaced", 7},
                        Case{"Missing", 60}}) {
    EXPECT_EQ(ini.ReadInteger("S", c.key, 60), c.expected) << c.key;
  }
  EXPECT_EQ(ini.ReadString("S", "Empty", "def"), "");  // present but empty is not the default
  // Surrounding double quotes are removed and the spaces inside them kept.
  EXPECT_EQ(ini.ReadString("S", "Quoted", ""), " padded ");
  EXPECT_TRUE(ini.ReadBool("S", "Two", false));  // any non-zero integer
  EXPECT_FALSE(ini.ReadBool("S", "True", false));  // not an integer: the default
  EXPECT_TRUE(ini.ReadBool("S", "True", true));
}

TEST_F(IniFiles, WritesKeepCommentsOtherSectionsAndLineEndings) {
  WriteFileText(path_,
                "; shell settings\r\n[Main]\r\nLog=1\r\n\r\n[TimeDrvGnss]\r\n; port of the receiver\r\n"
                "Port=COM1\r\nPort=COM9\r\n\r\n[Other]\r\nA=1\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadString("TimeDrvGnss", "Port", ""), "COM1");  // the first of duplicates
  // Only the first duplicate is replaced, keeping the file's spelling of the key and its CRLF
  // endings; a new key goes after the section's last entry, before its blank line.
  ini.WriteString("TIMEDRVGNSS", "port", "COM3");
  ini.WriteInteger("TimeDrvGnss", "BaudRate", 4800);
  // Deleting the last key leaves the section's header behind.
  ini.DeleteKey("Other", "A");
  EXPECT_EQ(ReadFileText(path_),
            "; shell settings\r\n[Main]\r\nLog=1\r\n\r\n[TimeDrvGnss]\r\n; port of the receiver\r\n"
            "Port=COM3\r\nPort=COM9\r\nBaudRate=4800\r\n\r\n[Other]\r\n");

  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "TimeDrvGnss", "Other"}));
  // The duplicate Port is listed once, with its first value.
  EXPECT_EQ(ini.ReadSection("TimeDrvGnss"), (std::vector<std::string>{"Port", "BaudRate"}));
  EXPECT_EQ(ini.ReadSectionValues("TimeDrvGnss"), (std::vector<std::string>{"Port=COM3", "BaudRate=4800"}));
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_TRUE(ini.ValueExists("timedrvgnss", "BAUDRATE"));
  EXPECT_FALSE(ini.ValueExists("Other", "A"));

  ini.EraseSection("TimeDrvGnss");
  EXPECT_FALSE(ini.SectionExists("TimeDrvGnss"));
  EXPECT_EQ(ini.ReadString("Main", "Log", ""), "1");
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));
}

TEST_F(IniFiles, RefusesTextThatWouldForgeOtherEntries) {
  IniFile ini(path_);
  ini.WriteString("S", "A", "1");
  // Line breaks in values, '=' in keys, ']' in section names and empty keys are refused before
  // anything is written, as the unchanged file shows.
  EXPECT_THROW(ini.WriteString("S", "Port", "COM1\n[Other]\nX=1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "K=V", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]", "K", "1"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "", "1"), EIniFileException);
  EXPECT_EQ(ReadFileText(path_), "[S]\nA=1\n");
}

TEST_F(IniFiles, UnwritableFolderReportsTheFile) {
  // Construction accepts a path in a missing folder; only the write throws, naming the file.
  IniFile ini(dir_ + "/missing-folder/Tempora.ini");
  try {
    ini.WriteBool("S", "K", true);
    FAIL();
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir_ + "/missing-folder/Tempora.ini");
  }
}

}  // namespace
}  // namespace platform
