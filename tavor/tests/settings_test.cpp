/*
 * Checks how the settings record is loaded from and saved to the registry, using a private
 * registry folder for each case so that no run sees another's values. A clean machine gives the
 * defaults, and the first save writes all nineteen values in a fixed order that reload to an equal
 * record. A partly filled key leaves the missing values zero or empty, while a value of the wrong
 * type throws the whole record back to the defaults. The log folder is normalised on load and
 * saved back in that form, and strings exported from Windows as expandable strings read as plain
 * strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/registry.h"
#include "tavor/settings.h"
#include "tavor_test_support.h"

using namespace tavor;

namespace {

// Opening must succeed on a fresh registry folder, so the second argument has to let it make the
// key; the Registry is returned by value.
platform::Registry OpenKey() {
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(reg.OpenKey(kSettingsKey, true));
  return reg;
}

TEST(TavorSettings, CleanMachineGivesDefaultsAndTheFirstSaveWritesAllNineteenValues) {
  test_support::ScopedRegistryFolder dir;
  TSettings s;
  LoadSettings(s);
  EXPECT_TRUE(s.ParametersPanel);
  EXPECT_FALSE(s.Tray);
  EXPECT_EQ(s.MaxLogStrings, 10);
  EXPECT_EQ(s.LogDeep, 30);
  EXPECT_EQ(s.ComNumber, 1);
  EXPECT_EQ(s.Password, "481526");
  EXPECT_EQ(s.Attempts, 1);
  EXPECT_EQ(s.ScheduleMask, "**:15:00");
  EXPECT_EQ(s.MinLimit, 10);
  EXPECT_EQ(s.MaxLimit, 1800);
  EXPECT_TRUE(s.LimitControl && s.StatusControl && s.ScheduleActive && s.MsgError && s.MsgResult && s.MsgUnResult);
  SaveSettings(s);
  auto reg = OpenKey();
  const std::vector<std::string> expected{"ParametersPanel", "Tray", "ConnectAtStartup", "MsgError", "MsgUnResult",
                                          "MsgResult", "ShowTrafic", "MaxLogStrings", "LogDeep", "LogFolder",
                                          "ComNumber", "Password", "Attempts", "ScheduleMask", "ScheduleActive",
                                          "MinLimit", "MaxLimit", "LimitControl", "StatusControl"};
  // The names come back in the order the save writes them.
  EXPECT_EQ(reg.GetValueNames(), expected);
  // Booleans are stored as integers.
  EXPECT_EQ(reg.GetDataType("Tray"), platform::RegDataType::Integer);
  EXPECT_EQ(reg.ReadString("ScheduleMask"), "**:15:00");
  TSettings back;
  LoadSettings(back);
  // A save followed by a load gives back an equal record.
  EXPECT_EQ(back, s);
}

TEST(TavorSettings, PartlyFilledKeyLeavesMissingValuesEmpty) {
  test_support::ScopedRegistryFolder dir;
  OpenKey().WriteInteger("ComNumber", 3);
  TSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.ComNumber, 3);
  // Unlike a clean machine, a key that exists but lacks a value gives zero or empty, not the
  // default; Attempts is 0 here, not 1.
  EXPECT_EQ(s.Attempts, 0);
  EXPECT_EQ(s.MaxLogStrings, 0);
  EXPECT_EQ(s.Password, "");
  EXPECT_EQ(s.ScheduleMask, "");
  EXPECT_FALSE(s.MsgError);
}

TEST(TavorSettings, ValueOfTheWrongTypeGivesDefaultsForTheWholeRecord) {
  test_support::ScopedRegistryFolder dir;
  {
    auto reg = OpenKey();
    reg.WriteInteger("ComNumber", 4);     // read before the failing value, lost too
    reg.WriteString("Attempts", "three");
  }
  TSettings s;
  LoadSettings(s);
  // ComNumber is back at the default 1 although 4 was stored.
  EXPECT_EQ(s.ComNumber, 1);
  EXPECT_EQ(s.Attempts, 1);
  // A string value stored as an integer fails the same way.
  test_support::ScopedRegistryFolder dir2;
  OpenKey().WriteInteger("Password", 481526);
  TSettings t;
  LoadSettings(t);
  // A mismatch in the other direction, an integer where a string is expected, also gives the
  // defaults.
  EXPECT_EQ(t.Password, "481526");
  EXPECT_EQ(t.ComNumber, 1);
}

TEST(TavorSettings, NonZeroIntegerReadsAsTrue) {
  test_support::ScopedRegistryFolder dir;
  OpenKey().WriteInteger("Tray", 7);
  TSettings s;
  LoadSettings(s);
  // Any non-zero integer, here 7, loads as true.
  EXPECT_TRUE(s.Tray);
}

TEST(TavorSettings, LogFolderGetsItsTrailingSeparatorAndWindowsBackslashesBecomeSlashes) {
  struct {
    const char* stored;
    const char* loaded;
  } cases[] = {{"/var/log/tavor", "/var/log/tavor/"},
               {"/var/log/tavor/", "/var/log/tavor/"},
               {"logs\\tavor", "logs/tavor/"},
               {"C:\\Logs", "C:/Logs/"},
               {"", ""}};
  for (auto c : cases) {
    // Each case starts from its own empty registry folder.
    test_support::ScopedRegistryFolder dir;
    OpenKey().WriteString("LogFolder", c.stored);
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.LogFolder, c.loaded) << c.stored;
    SaveSettings(s);
    // The save writes the normalised form, so a second load gives the same value.
    EXPECT_EQ(OpenKey().ReadString("LogFolder"), c.loaded) << c.stored;
  }
}

// A hive exported from Windows keeps some strings as expandable strings: they read as the
// strings they hold, and the other values are not lost to the defaults.
TEST(TavorSettings, ExpandableStringsFromAWindowsExportReadAsStrings) {
  test_support::ScopedRegistryFolder dir;
  // "C:\Logs\Tavor" and "654321" as UTF-16 with their terminators, as hex(2) writes them.
  auto hex2 = [](const std::string& text) {
    std::string out = "hex(2):";
    char byte[8];
    // Adding '\0' writes the terminator as well, as hex(2) data carries it.
    for (char c : text + '\0') {
      std::snprintf(byte, sizeof byte, "%02x,00,", static_cast<unsigned char>(c));
      out += byte;
    }
    out.pop_back();
    return out;
  };
  // The registry folder is backed by HKLM.reg, so writing that file stands in for importing an
  // export.
  std::ofstream(dir.File("HKLM.reg")) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Tavor]\r\n"
                                         "\"ComNumber\"=dword:00000004\r\n"
                                      << "\"LogFolder\"=" << hex2("C:\\Logs\\Tavor") << "\r\n"
                                      << "\"Password\"=" << hex2("654321") << "\r\n"
                                      << "\"ScheduleMask\"=\"**:30:00\"\r\n";
  TSettings s;
  LoadSettings(s);
  // Expandable data gets the same normalisation as a plain string: slashes and a trailing
  // separator.
  EXPECT_EQ(s.LogFolder, "C:/Logs/Tavor/");
  EXPECT_EQ(s.Password, "654321");
  EXPECT_EQ(s.ComNumber, 4);
  EXPECT_EQ(s.ScheduleMask, "**:30:00");
  // Another type that is not a string still gives the defaults.
  std::ofstream(dir.File("HKLM.reg")) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Korvex\\Tavor]\r\n"
                                         "\"ComNumber\"=dword:00000004\r\n"
                                         "\"Password\"=hex(7):36,00,00,00,00,00\r\n";
  TSettings t;
  LoadSettings(t);
  // ComNumber returns to 1 although the dword holds 4.
  EXPECT_EQ(t.ComNumber, 1);
  EXPECT_EQ(t.Password, "481526");
}

}  // namespace
