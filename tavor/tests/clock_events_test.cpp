// Tavor's clock events through the reference event server: a setting, a refusal and a device
// that stops answering reach a subscriber with the documented keys and times; the settings
// come from the registry beside the program's own.
#include <gtest/gtest.h>

#include "clock_event_probe.h"
#include <filesystem>
#include <fstream>

#include "platform/registry.h"
#include "tavor/clock_events.h"
#include "tavor/controller.h"
#include "tavor/settings.h"
#include "tavor_test_support.h"
#include "test_support/pump.h"
#include "test_support/temp_folder.h"

using namespace clockevents;
using clockevents_test::TClockEventProbe;
using tavor_test::PinnedClock;

namespace {

// Runs the link against the rig's simulated device with the computer clock pinned, and collects
// clock events through a probe subscribed to the reference event server.
class TavorClockEvents : public tavor_test::TavorRig {
 protected:
  // Sets the computer clock ms past kDeviceTime and shifts the simulated device by -ms. The link
  // then measures a discrepancy of ms while the device time stays at kDeviceTime, which is what
  // the TimeSet checks below expect.
  void PinDiscrepancy(int64_t ms) {
    clock.SetNow(kDeviceTime + static_cast<double>(ms) * platform::kOneMs);
    sim.SetClockOffsetMs(-static_cast<double>(ms));
  }
  // These values sit beside the program's own settings, where LoadEventSettings reads them.
  void WriteEventSettings(uint32_t code, const std::string& server) {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(tavor::kSettingsKey, true));
    reg.WriteInteger("EventCode", static_cast<int32_t>(code));
    reg.WriteString("EventServer", server);
  }
  static constexpr platform::DateTime kDeviceTime = 45356.5;  // 2024-03-05 12:00:00
  PinnedClock clock{kDeviceTime};
  // Declared after clock, so the pinned clock stays installed for the whole test and is removed
  // before clock is destroyed.
  platform::ScopedClock useClock{clock};
  TClockEventProbe probe;
  // Receives the lines that TTavorClockEvents passes to its callback; the first test expects it to
  // stay empty.
  std::vector<std::string> log;
};

TEST_F(TavorClockEvents, ASettingARefusalAndASilentDeviceReachTheSubscriber) {
  ASSERT_TRUE(probe.Subscribe());
  WriteEventSettings(clockevents_test::kTestEventCode, probe.ServerSetting());
  tavor::TTavorClockEvents events(link, tavor::LoadEventSettings(),
                                  [&](const std::string& line) { log.push_back(line); });
  // The syncs start only once the client reports a connection.
  ASSERT_TRUE(test_support::PumpUntil([] { return ESClientConnected(); }));

  // 20000 ms is 20 s, which lies between MinLimit 10 s and MaxLimit 1800 s.
  PinDiscrepancy(20000);  // within the limits: set
  link.SyncComputerTime(settings);
  // 2,000,000 ms is 2000 s.
  PinDiscrepancy(2000000);  // beyond MaxLimit (1800 s): refused
  link.SyncComputerTime(settings);
  sim.SetFault(tavorsim::Fault::Silent);  // every attempt unanswered: one lost device
  link.SyncComputerTime(settings);
  // A second silent sync must not add a second DeviceLost, so the test waits for three events, not
  // four.
  link.SyncComputerTime(settings);
  ASSERT_TRUE(probe.WaitFor(3));
  // Leaves time for any surplus event to arrive, so the size check below can catch it.
  test_support::PumpFor(50);

  struct Expected {
    TClockOutcome outcome;
    int32_t correctionMs;
    const char* line;
  };
  const Expected expected[] = {
      {TClockOutcome::Set, 20000, "Установка нового системного времени... успешно."},
      {TClockOutcome::Refused, 2000000, "Синхронизация времени ЭВМ невозможна - слишком большое расхождение."},
      {TClockOutcome::DeviceLost, 0, "Тавор не отвечает на запрос!"},
  };
  ASSERT_EQ(probe.received.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& r = probe.received[i];
    // The daylight flag may be set on the code, so it is masked off before comparing.
    EXPECT_EQ(r.Fields.EvCode & ~kDaylightFlag, clockevents_test::kTestEventCode);
    EXPECT_EQ(r.Fields.Key2, static_cast<int32_t>(TClockSource::Tavor));
    EXPECT_EQ(r.Fields.Key3, ComputerIdentity(LocalComputerName()));
    EXPECT_EQ(r.Event.Outcome, expected[i].outcome);
    EXPECT_EQ(r.Event.CorrectionMs, expected[i].correctionMs);
    EXPECT_EQ(r.Event.Line, expected[i].line);
  }
  // Time1 the device's time set (or refused), Time2 the computer's before.
  EXPECT_NEAR(probe.received[0].Event.TimeSet, kDeviceTime, platform::kOneMs / 2);
  // TimeBefore is the computer clock before setting: kDeviceTime plus 20 s, which is 20/86400 of a
  // day.
  EXPECT_NEAR(probe.received[0].Event.TimeBefore, kDeviceTime + 20 / 86400.0, platform::kOneMs / 2);
  EXPECT_NEAR(probe.received[1].Event.TimeSet, kDeviceTime, platform::kOneMs / 2);
  EXPECT_NEAR(probe.received[1].Event.TimeBefore, kDeviceTime + 2000 / 86400.0, platform::kOneMs / 2);

  // The device answers again: one event says so.
  sim.SetFault(tavorsim::Fault::None);
  // 3000 ms is 3 s, below the 10 s MinLimit.
  PinDiscrepancy(3000);  // below MinLimit: nothing to correct
  link.SyncComputerTime(settings);
  ASSERT_TRUE(probe.WaitFor(5));
  // The first answer after the silence is reported as DeviceBack, ahead of the NotNeeded outcome
  // of the same sync.
  EXPECT_EQ(probe.received[3].Event.Outcome, TClockOutcome::DeviceBack);
  EXPECT_EQ(probe.received[4].Event.Outcome, TClockOutcome::NotNeeded);
  EXPECT_EQ(probe.received[4].Event.CorrectionMs, 3000);
  EXPECT_TRUE(log.empty());
}

// A view that discards everything the controller shows.
struct QuietView : tavor::ITavorView {
  void ShowCurrentTime(const std::string&) override {}
  void ShowSchedule(const std::string&) override {}
  void AppendLogLine(const std::string&, int32_t) override {}
  void StartTrayAnimation() override {}
  void StopTrayAnimation() override {}
};

// The schedule's warning about another time service is a clock report as well.
TEST_F(TavorClockEvents, AnotherTimeServiceIsReportedWithTheWarningLine) {
  // Builds a fake proc tree with one process named chronyd and an empty run folder, and gives both
  // to the controller as the roots it scans for other time services.
  test_support::TempFolder folder("tavor-events-proc");
  const std::filesystem::path root = folder.Path();
  std::filesystem::create_directories(root / "proc" / "100");
  std::filesystem::create_directories(root / "run");
  std::ofstream(root / "proc" / "100" / "comm") << "chronyd\n";
  settings.ConnectAtStartup = false;
  settings.LogFolder = "";
  QuietView view;
  tavor::TTavorController controller(settings, link, view, [] { return 1u; },
                                     platform::TimeServiceRoots{(root / "proc").string(), (root / "run").string()});
  std::vector<tavor::TClockReport> reports;
  link.OnClockReport = [&](const tavor::TClockReport& r) { reports.push_back(r); };
  controller.Start();
  controller.StartSchedule();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Outcome, TClockOutcome::OtherTimeService);
  EXPECT_NE(reports[0].Line.find("chronyd"), std::string::npos) << reports[0].Line;
  EXPECT_EQ(reports[0].TimeSet, reports[0].TimeBefore);
  // The callback captures the local reports vector, so it is cleared before the vector goes out of
  // scope.
  link.OnClockReport = nullptr;
}

TEST_F(TavorClockEvents, SettingsMissingOrOfTheWrongTypeSendNothing) {
  EXPECT_FALSE(tavor::LoadEventSettings().Enabled());
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(tavor::kSettingsKey, true));
  // A string-typed code is not accepted, so sending stays disabled.
  reg.WriteString("EventCode", "7301");
  EXPECT_FALSE(tavor::LoadEventSettings().Enabled());
  // Rewriting the value as an integer replaces the string.
  reg.WriteInteger("EventCode", 7301);
  reg.WriteString("EventServer", "es1:3000");
  const auto settings = tavor::LoadEventSettings();
  EXPECT_EQ(settings.EventCode, 7301);
  EXPECT_EQ(settings.EventServer, "es1:3000");
}

}  // namespace
