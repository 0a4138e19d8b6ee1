// The clock-event layout: what a sender puts into the keys and the text, and what a reader
// accepts back.
#include <gtest/gtest.h>

#include <cmath>

#include "clockevents/clock_event.h"
#include "clockevents/clock_event_sender.h"

using namespace clockevents;

namespace {

// The mixed-case dotted name exercises lowercasing. TimeBefore is 4.5 seconds earlier as a
// fraction of a day, matching CorrectionMs of -4500.
TClockEvent Sample() {
  TClockEvent e;
  e.Source = TClockSource::Tavor;
  e.Outcome = TClockOutcome::Set;
  e.ComputerName = "Meter-PC.local";
  e.CorrectionMs = -4500;
  e.TimeSet = 45000.5;
  e.TimeBefore = 45000.5 - 4.5 / 86400;
  e.Line = "Установка нового системного времени... успешно.";
  return e;
}

TEST(ClockEventLayout, KeysTextAndTimesFollowTheDocumentedTable) {
  // The expected constants fix the wire values: Tavor is 2 and Set is 1.
  const TEventFields f = EncodeClockEvent(Sample(), 7301);
  EXPECT_EQ(f.EvCode, 7301);
  EXPECT_EQ(f.Key1, 0x434C4B);
  EXPECT_EQ(f.Key2, 2);
  EXPECT_EQ(f.Key3, ComputerIdentity("meter-pc.local"));
  EXPECT_EQ(f.Key4, 1);
  EXPECT_EQ(f.Key5, -4500);
  EXPECT_EQ(f.Text, "meter-pc.local\tУстановка нового системного времени... успешно.");
  EXPECT_EQ(f.Time1, 45000.5);
  EXPECT_EQ(f.Time2, Sample().TimeBefore);
}

TEST(ClockEventLayout, EveryOutcomeAndSourceComesBackAsSent) {
  for (const auto source : {TClockSource::Gnss, TClockSource::Tavor})
    for (int32_t o = 1; o <= kLastOutcome; ++o) {
      TClockEvent e = Sample();
      e.Source = source;
      e.Outcome = static_cast<TClockOutcome>(o);
      TEventFields f = EncodeClockEvent(e, 7301);
      f.EvCode |= kDaylightFlag;  // as the library marks summer time
      const TDecoded d = DecodeClockEvent(f, 7301);
      ASSERT_TRUE(d.Event) << o;
      EXPECT_EQ(d.Event->Source, source);
      EXPECT_EQ(d.Event->Outcome, e.Outcome);
      EXPECT_EQ(d.Event->ComputerName, "meter-pc.local");
      EXPECT_EQ(d.Event->CorrectionMs, -4500);
      EXPECT_EQ(d.Event->Line, e.Line);
    }
}

TEST(ClockEventLayout, TheIdentityIgnoresCaseAndIsNeverZero) {
  EXPECT_EQ(ComputerIdentity("PC-7"), ComputerIdentity("pc-7"));
  EXPECT_NE(ComputerIdentity("pc-7"), ComputerIdentity("pc-8"));
  // The empty name is included because its hash is the FNV offset basis with the top bit cleared,
  // which is still positive.
  for (const char* name : {"", "a", "pc-7", "METER-PC.LOCAL"}) {
    EXPECT_GT(ComputerIdentity(name), 0) << name;
  }
}

TEST(ClockEventLayout, CorrectionsBeyondThirtyTwoBitsAreClamped) {
  // 4499.6 rounds up to 4500, out-of-range values clamp to ±2147483647, and NaN becomes 0.
  EXPECT_EQ(CorrectionKeyMs(4499.6), 4500);
  EXPECT_EQ(CorrectionKeyMs(-1e12), -2147483647);
  EXPECT_EQ(CorrectionKeyMs(1e12), 2147483647);
  EXPECT_EQ(CorrectionKeyMs(std::nan("")), 0);
}

TEST(ClockEventLayout, NamesAndLinesAreCleanedAndKeptWithinTheTextBudget) {
  TClockEvent e = Sample();
  // Space, tab and 0x01 each become '-', giving "bad-name--" (10 bytes), so the tab sits at index
  // 10. In the line, "\r\n" becomes two spaces, and the 400 x's are cut to the budget.
  e.ComputerName = "Bad Name\t\x01";
  e.Line = std::string("line\r\nwith controls") + std::string(400, 'x');
  const TEventFields f = EncodeClockEvent(e, 1);
  EXPECT_EQ(f.Text.substr(0, 11), "bad-name--\t");
  EXPECT_EQ(f.Text.substr(11, 20), "line  with controlsx");
  EXPECT_LE(f.Text.size(), kMaxTextChars);
  EXPECT_EQ(f.Key3, ComputerIdentity("bad-name--"));
  EXPECT_TRUE(DecodeClockEvent(f).Event);
}

TEST(ClockEventLayout, ForeignAndDamagedEventsAreNotTaken) {
  const TEventFields good = EncodeClockEvent(Sample(), 7301);
  struct Case {
    const char* what;
    void (*spoil)(TEventFields&);
    TDecodeError error;
  };
  // Each case spoils one field of a valid event, and the expected error shows which check fires.
  // Outcome 8 lies past kLastOutcome, and a NaN time reports BadText.
  const Case cases[] = {
      {"another tag", [](TEventFields& f) { f.Key1 = 5; }, TDecodeError::NotClockEvent},
      {"another code", [](TEventFields& f) { f.EvCode = 7302; }, TDecodeError::NotClockEvent},
      {"unknown source", [](TEventFields& f) { f.Key2 = 3; }, TDecodeError::BadSource},
      {"outcome 0", [](TEventFields& f) { f.Key4 = 0; }, TDecodeError::BadOutcome},
      {"outcome 8", [](TEventFields& f) { f.Key4 = 8; }, TDecodeError::BadOutcome},
      {"no name", [](TEventFields& f) { f.Text = "no separator"; }, TDecodeError::BadText},
      {"empty name", [](TEventFields& f) { f.Text = "\tline"; }, TDecodeError::BadText},
      {"name with a space", [](TEventFields& f) { f.Text = "a b\tline"; }, TDecodeError::BadText},
      {"identity of another name", [](TEventFields& f) { f.Key3 += 1; }, TDecodeError::IdentityMismatch},
      {"time NaN", [](TEventFields& f) { f.Time1 = std::nan(""); }, TDecodeError::BadText},
  };
  for (const Case& c : cases) {
    TEventFields f = good;
    c.spoil(f);
    const TDecoded d = DecodeClockEvent(f, 7301);
    EXPECT_FALSE(d.Event) << c.what;
    EXPECT_EQ(d.Error, c.error) << c.what;
  }
  EXPECT_TRUE(DecodeClockEvent(good, 0).Event) << "code 0 takes any code";
}

TEST(ClockEventLayout, AnUpperCaseNameOnTheWireIsOneComputerWithItsLowerCaseForm) {
  TEventFields f = EncodeClockEvent(Sample(), 7301);
  // Only Text changes here, yet Key3 still matches because the decoder hashes the lowercased name.
  f.Text = "METER-PC.LOCAL\tline";
  const TDecoded d = DecodeClockEvent(f);
  ASSERT_TRUE(d.Event);
  EXPECT_EQ(d.Event->ComputerName, "meter-pc.local");
}

TEST(ClockEventServerSetting, HostAndPortBecomeTheLibrarysSettingsLines) {
  EXPECT_EQ(ServerSettingsLines(""), "");
  EXPECT_EQ(ServerSettingsLines("es1"), "ServerIP=es1\n");
  EXPECT_EQ(ServerSettingsLines("10.0.0.5:3000"), "ServerIP=10.0.0.5\nServerPort=3000\n");
  // The host trims to empty, so no settings are produced and the port is ignored.
  EXPECT_EQ(ServerSettingsLines(" :3000"), "");
}

}  // namespace
