#include <gtest/gtest.h>

#include "platform/registry.h"
#include "tavor/settings.h"
#include "tavor_test_support.h"

using namespace tavor;

namespace {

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
  EXPECT_EQ(reg.GetValueNames(), expected);
  EXPECT_EQ(reg.GetDataType("Tray"), platform::RegDataType::Integer);
  EXPECT_EQ(reg.ReadString("ScheduleMask"), "**:15:00");
  TSettings back;
  LoadSettings(back);
  EXPECT_EQ(back, s);
}

TEST(TavorSettings, PartlyFilledKeyLeavesMissingValuesEmpty) {
  test_support::ScopedRegistryFolder dir;
  OpenKey().WriteInteger("ComNumber", 3);
  TSettings s;
  LoadSettings(s);
  EXPECT_EQ(s.ComNumber, 3);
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
  EXPECT_EQ(s.ComNumber, 1);
  EXPECT_EQ(s.Attempts, 1);
  // A string value stored as an integer fails the same way.
  test_support::ScopedRegistryFolder dir2;
  OpenKey().WriteInteger("Password", 481526);
  TSettings t;
  LoadSettings(t);
  EXPECT_EQ(t.Password, "481526");
  EXPECT_EQ(t.ComNumber, 1);
}

TEST(TavorSettings, NonZeroIntegerReadsAsTrue) {
  test_support::ScopedRegistryFolder dir;
  OpenKey().WriteInteger("Tray", 7);
  TSettings s;
  LoadSettings(s);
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
    test_support::ScopedRegistryFolder dir;
    OpenKey().WriteString("LogFolder", c.stored);
    TSettings s;
    LoadSettings(s);
    EXPECT_EQ(s.LogFolder, c.loaded) << c.stored;
    SaveSettings(s);
    EXPECT_EQ(OpenKey().ReadString("LogFolder"), c.loaded) << c.stored;
  }
}

}  // namespace
