// The library object: interface answers, settings in a real Tempora.ini, the journal and the
// shell's log for refusals, and a receiver that goes away and comes back.
#include <gtest/gtest.h>

#include <unistd.h>

#include "gnss_test_support.h"
#include "platform/ini_file.h"

using namespace timedrvgnss;
using gnss_test::FakeHost;
using gnss_test::ModuleOnPty;
using gnss_test::Sentence;

class LibraryObject : public ModuleOnPty {};

TEST(LibrarySettings, ReadsDefaultsWithoutTheSectionAndWritesTheNineKeysBack) {
  gnss_test::ScratchFolders scratch;
  const auto folder = scratch.New("settings");
  const auto ini = folder / "Tempora.ini";
  gnss_test::WriteIni(ini, "; operator's note\n[Other]\nx=1\n");
  FakeHost host(ini.string());
  {
    TProjectLibrary library(&host, nullptr);
    EXPECT_EQ(library.Port.DeviceName(), "COM1");
    EXPECT_EQ(library.Port.BaudRate(), 9600u);
    EXPECT_EQ(library.Port.Databits(), 8);
    EXPECT_EQ(library.Port.Parity(), 0);
    EXPECT_EQ(library.Port.Stopbits(), 0);
    EXPECT_EQ(library.HourOffset, 100);
    EXPECT_EQ(library.TimeDiscret, 60);
    EXPECT_FALSE(library.bAutoStart);
    EXPECT_FALSE(library.bSynchroMode);
    EXPECT_FALSE(library.Port.IsOpen());

    library.Port.SetDeviceName("COM7");
    library.Port.SetBaudRate(57600);
    library.Port.SetParity(2);
    library.Port.SetStopbits(2);
    library.Port.SetDatabits(7);
    library.HourOffset = -7;
    library.TimeDiscret = 2147483647;
    library.bSynchroMode = true;
    library.WriteSettings();
  }
  const std::vector<std::string> expected = {
      "; operator's note", "[Other]", "x=1", "", "[TimeDrvGnss]", "Port=COM7", "BaudRate=57600", "Stopbits=2", "Parity=2",
      "Databits=7", "HourOffset=-7", "TimeDiscret=2147483647", "bAutoStart=0", "bSynchroMode=1"};
  EXPECT_EQ(gnss_test::ReadLines(ini), expected);
  TProjectLibrary again(&host, nullptr);
  EXPECT_EQ(again.Port.DeviceName(), "COM7");
  EXPECT_EQ(again.Port.BaudRate(), 57600u);
  EXPECT_EQ(again.HourOffset, -7);
  EXPECT_EQ(again.TimeDiscret, 2147483647);
  EXPECT_TRUE(again.bSynchroMode);

  // Values that do not parse read as their defaults; any non-zero boolean is true.
  gnss_test::WriteIni(ini, "[TimeDrvGnss]\nBaudRate=fast\nHourOffset=\nTimeDiscret=1e3\nbSynchroMode=5\n");
  TProjectLibrary swallowed(&host, nullptr);
  EXPECT_EQ(swallowed.Port.BaudRate(), 9600u);
  EXPECT_EQ(swallowed.HourOffset, 100);
  EXPECT_EQ(swallowed.TimeDiscret, 60);
  EXPECT_TRUE(swallowed.bSynchroMode);

  // Without a settings path nothing is read or written, and nothing starts.
  FakeHost noPath("");
  TProjectLibrary bare(&noPath, nullptr);
  EXPECT_EQ(bare.TimeDiscret, 0);
  bare.WriteSettings();
}

TEST_F(LibraryObject, AnswersTheShellAsTheContractSays) {
  Open("contract", "", false);
  EXPECT_TRUE(library->Port.IsOpen());  // automatic start, before any window
  EXPECT_EQ(library->LibraryCommand(7, nullptr), -1);
  EXPECT_EQ(library->GetVisualDescriptions(nullptr), -1);
  TVisualDescriptionList list;
  EXPECT_EQ(library->GetVisualDescriptions(&list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Id, 1);
  EXPECT_EQ(list[0]->Caption, "Синхронизация NMEA-0183");
  delete list[0];
  void* object = nullptr;
  EXPECT_EQ(library->QueryInterface(IID_IProjectLib, &object), S_OK);
  EXPECT_EQ(object, static_cast<IProjectLib*>(library.get()));
  EXPECT_EQ(library->QueryInterface(IID_IMainProjectForm, &object), E_NOINTERFACE);

  EXPECT_EQ(library->ExecuteCommand(2), -1);
  EXPECT_EQ(ui.windowsCreated, 0);
  EXPECT_EQ(library->ExecuteCommand(1), 0);
  EXPECT_EQ(library->ExecuteCommand(1), 0);
  EXPECT_EQ(ui.windowsCreated, 1);
  EXPECT_EQ(ui.window->activations, 1);

  // Running: the first close closes window and port and asks to be called again.
  EXPECT_EQ(library->CloseLibrary(), -1);
  EXPECT_EQ(ui.window->closes, 1);
  EXPECT_EQ(library->Window(), nullptr);
  EXPECT_FALSE(library->Port.IsOpen());
  EXPECT_EQ(library->CloseLibrary(), 0);
}

TEST_F(LibraryObject, JournalsEverySettingAndReportsARefusingSystemOncePerStart) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 8, 0), 1000);
  platform::ScopedClock scoped(clock);
  Open("journal", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n");
  auto rmc = [&](const char* time) {
    Feed(Sentence(std::string("GPRMC,") + time + ",A,,,,,,,010327,,"));
    clock.Advance(1000);
  };
  rmc("120000.00");  // set, 8 s
  clock.SetNow(platform::EncodeDateTime(2027, 3, 1, 12, 0, 15, 300));
  rmc("120000.00");  // 15.3 s: refused
  clock.SetFailSets(true);
  clock.SetNow(platform::EncodeDateTime(2027, 3, 1, 12, 0, 5, 0));
  rmc("120000.00");  // the system refuses
  rmc("120000.00");
  library->StopReception();
  library->Start();
  rmc("120000.00");

  const auto lines = gnss_test::JournalLines(folder);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "01.03.2027 12:00:00.000; установлено; 01.03.2027 12:00:00.000; +8000; смещение +0 ч; GPS; ");
  EXPECT_NE(lines[1].find("не установлено; 01.03.2027 12:00:00.000; +15300;"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("CAP_SYS_TIME"), std::string::npos) << lines[2];
  EXPECT_EQ(ui.shellLog.size(), 2u);  // one per start of reception, not one per sentence
  EXPECT_EQ(ui.window->syncs.size(), 4u);  // shown as set, statistics too
  EXPECT_NEAR(library->MaxDelta * platform::kMsPerDay, 7000, 0.5);  // since the last start, though not set
}

TEST_F(LibraryObject, HandsAnExceptionOfAPortEventToTheShell) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 2, 0), 1000);
  platform::ScopedClock scoped(clock);
  Open("throwing-event", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n");
  int attempts = 0;
  library->Events.OnAttempt = [&](const TSyncAttempt&) {
    if (++attempts == 1) throw comm::ECommError("Read Error", 5);
  };
  pty.Send(Sentence("GPRMC,120000.00,A,,,,,,,010327,,"));  // the receive handler throws inside the port's event
  ASSERT_TRUE(test_support::PumpUntil([&] { return !ui.exceptions.empty(); }, 5000));
  EXPECT_TRUE(ui.exceptions[0].starts_with("ECommError: Read Error")) << ui.exceptions[0];
  // The port stays open and the next sentences are received and used.
  Feed(Sentence("GPRMC,120001.00,A,,,,,,,010327,,"));
  EXPECT_EQ(attempts, 2);
  EXPECT_TRUE(library->Port.IsOpen());
  EXPECT_EQ(ui.exceptions.size(), 1u);
}

TEST_F(LibraryObject, RefusesARolledOverDateOnceUntilItRecovers) {
  struct Case {
    const char* date;
    const char* cause;
  };
  const Case cases[] = {
      {"150707", "дата приемника раньше даты сборки"},  // 1024 weeks before 1 March 2027
      {"120194", "более чем на 20 лет позже даты сборки"},  // read as 2094
  };
  for (const Case& c : cases) {
    platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 2, 0), 1000);
    platform::ScopedClock scoped(clock);
    library.reset();
    Open(std::string("rollover") + c.date, "bSynchroMode=1\nHourOffset=3\nTimeDiscret=0\n");
    for (int n = 0; n < 3; ++n) {
      Feed(Sentence(std::string("GPRMC,090000.00,A,,,,,,,") + c.date + ",,"));
      clock.Advance(1000);
    }
    EXPECT_TRUE(clock.Sets().empty()) << c.date;
    Feed(Sentence("GPRMC,090000.00,A,,,,,,,010327,,"));  // a good date again: set, and journaled
    ASSERT_EQ(clock.Sets().size(), 1u) << c.date;
    const auto lines = gnss_test::JournalLines(folder);
    ASSERT_EQ(lines.size(), 2u) << c.date;
    EXPECT_NE(lines[0].find(c.cause), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("; установлено;"), std::string::npos) << lines[1];
    EXPECT_EQ(ui.window->logLines.size(), 1u) << c.date;
  }
}

TEST_F(LibraryObject, ClosesALostReceiverAndTakesItBackWhenItReturns) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0), 1000);
  platform::ScopedClock scoped(clock);
  // The port is opened through a link, as a udev name stays while the device comes and goes.
  const auto link = scratch.New("lost-link") / "gps";
  ASSERT_EQ(symlink(pty.slavePath.c_str(), link.c_str()), 0);
  folder = scratch.New("lost");
  ini = folder / "Tempora.ini";
  gnss_test::WriteIni(ini, "[TimeDrvGnss]\nPort=" + link.string() + "\nbAutoStart=1\n");
  host = std::make_unique<FakeHost>(ini.string());
  library = std::make_unique<TProjectLibrary>(host.get(), &ui);
  library->ExecuteCommand(1);
  ASSERT_TRUE(library->Port.IsOpen());

  pty.CloseMaster();  // unplugged
  ASSERT_TRUE(test_support::PumpUntil([&] { return !library->Port.IsOpen(); }, 5000));
  ASSERT_EQ(ui.shellLog.size(), 1u);
  EXPECT_NE(ui.shellLog[0].find("приемник пропал"), std::string::npos);

  comm_test::Pty back;  // plugged in again
  std::filesystem::remove(link);
  ASSERT_EQ(symlink(back.slavePath.c_str(), link.c_str()), 0);
  // The new pty may get the old one's number while the old port's event thread still lets go of
  // it; the module then retries every 3 s, which the fake clock lets pass at each look.
  ASSERT_TRUE(test_support::PumpUntil([&] {
    if (library->Port.IsOpen()) return true;
    clock.Advance(kReopenPeriodMs);
    return false;
  }, 5000));
  back.Send(Sentence("GPTXT,back"));
  ASSERT_TRUE(test_support::PumpUntil([&] { return !ui.window->sentences.empty(); }, 5000));
  EXPECT_EQ(ui.window->sentences.back(), "GPTXT,back*68");
  const auto lines = gnss_test::JournalLines(folder);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("приемник снова на связи"), std::string::npos);

  // The operator's stop ends the waiting: a lost receiver is then not reopened.
  back.CloseMaster();
  ASSERT_TRUE(test_support::PumpUntil([&] { return !library->Port.IsOpen(); }, 5000));
  library->StopReception();
  clock.Advance(kReopenPeriodMs);
  test_support::PumpUntil([] { return false; }, 1500);
  EXPECT_FALSE(library->Port.IsOpen());
}
