// The module's clock events through the reference event server: a setting, a refusal and a
// lost receiver each reach a subscriber with the documented keys and times.
#include <gtest/gtest.h>

#include "clock_event_probe.h"
#include "gnss_test_support.h"
#include "platform/clock.h"

using namespace clockevents;
using clockevents_test::TClockEventProbe;
using gnss_test::Sentence;

namespace {

class GnssClockEvents : public gnss_test::ModuleOnPty {
 protected:
  // The receiver says 12:00:00.00 UTC on 2027-03-01; with hour offset 0 that is the target.
  const platform::DateTime kTarget = platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
  platform::FakeClock clock{kTarget, 1000};
  platform::ScopedClock useClock{clock};
  TClockEventProbe probe;
};

TEST_F(GnssClockEvents, ASettingARefusalAndALostReceiverReachTheSubscriber) {
  ASSERT_TRUE(probe.Subscribe());
  Open("events", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=0\nEventCode=" +
                     std::to_string(clockevents_test::kTestEventCode) + "\nEventServer=" + probe.ServerSetting() + "\n");
  ASSERT_NE(library->ClockEvents(), nullptr);
  ASSERT_TRUE(test_support::PumpUntil([] { return ESClientConnected(); }));
  const std::string rmc = Sentence("GPRMC,120000.00,A,,,,,,,010327,,");

  clock.SetNow(kTarget + 4500 * platform::kOneMs);  // 4.5 s ahead: set
  Feed(rmc);
  clock.Advance(1000);  // the period (0 s) is over
  clock.SetNow(kTarget + 15000 * platform::kOneMs);  // 15 s ahead: refused (14-16 s)
  Feed(rmc);
  pty.CloseMaster();  // the receiver is unplugged
  ASSERT_TRUE(probe.WaitFor(3)) << probe.received.size();

  struct Expected {
    TClockOutcome outcome;
    int32_t correctionMs;
    double before;  // the computer's time before, ms after the target
    const char* lineHas;
  };
  const Expected expected[] = {
      {TClockOutcome::Set, 4500, 4500, "установлено"},
      {TClockOutcome::Refused, 15000, 15000, "не установлено"},
      {TClockOutcome::DeviceLost, 0, -1, "приемник пропал"},
  };
  ASSERT_EQ(probe.received.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const auto& r = probe.received[i];
    const auto& e = expected[i];
    EXPECT_EQ(r.Fields.Key1, kClockEventTag);
    EXPECT_EQ(r.Fields.Key2, static_cast<int32_t>(TClockSource::Gnss));
    EXPECT_EQ(r.Fields.Key3, ComputerIdentity(LocalComputerName()));
    EXPECT_EQ(r.Event.Outcome, e.outcome);
    EXPECT_EQ(r.Event.CorrectionMs, e.correctionMs);
    if (e.before >= 0) {
      EXPECT_NEAR(r.Event.TimeSet, kTarget, platform::kOneMs / 2);
      EXPECT_NEAR(r.Event.TimeBefore, kTarget + e.before * platform::kOneMs, platform::kOneMs / 2);
    } else {
      // No setting: both times are the computer's at the event.
      EXPECT_EQ(r.Event.TimeSet, r.Event.TimeBefore);
    }
    // The text is the journal's line.
    EXPECT_NE(r.Event.Line.find(e.lineHas), std::string::npos) << r.Event.Line;
  }
  EXPECT_EQ(probe.received[0].Event.Line.find("не установлено"), std::string::npos);
  EXPECT_EQ(probe.rejected, 0);
}

TEST_F(GnssClockEvents, WithoutEventCodeTheModuleSendsNothing) {
  Open("quiet", "bSynchroMode=1\nHourOffset=0\nEventServer=" + probe.ServerSetting() + "\n");
  EXPECT_EQ(library->ClockEvents(), nullptr);
  EXPECT_FALSE(ESClientConnected());
}

}  // namespace
