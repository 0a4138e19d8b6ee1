// The monitor's table from recorded streams of clock events: trouble first, stale rows, one
// computer however its name is cased, what is forgotten and what is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "clock_table.h"
#include "event_recording.h"
#include "table_text.h"

using namespace clocks;
using clockevents::TClockOutcome;
using clockevents::TClockSource;

namespace {

// Dereferences without a check, so it is only for literals known to parse.
platform::DateTime At(const char* text) { return *ParseMoment(text); }

// Reads from the directory named by CLOCKS_TEST_DATA and decodes with event code 7301. Lines that
// fail to parse are counted, except empty and '#' lines, which ParseRecordedLine also refuses.
TClockTable Replay(const std::string& file, size_t& unreadable) {
  TClockTable table;
  std::ifstream in(std::string(std::getenv("CLOCKS_TEST_DATA")) + "/" + file);
  EXPECT_TRUE(in) << file;
  std::string line;
  unreadable = 0;
  while (std::getline(in, line)) {
    if (const auto r = ParseRecordedLine(line)) {
      table.AddRaw(r->Fields, r->Arrival, 7301);
    } else if (!line.empty() && line[0] != '#') {
      ++unreadable;
    }
  }
  return table;
}

TEST(ClockTable, ARecordedStreamGivesOneRowPerComputerAndSourceTroubleFirst) {
  size_t unreadable = 0;
  const TClockTable table = Replay("installation.events", unreadable);
  EXPECT_EQ(unreadable, 1u);
  EXPECT_EQ(table.Rejected(), 1u) << "the event whose identity is another name's";
  // All expectations below are as of noon, so the one-hour and one-day windows are 11:00 to 12:00
  // and the previous noon to now.
  const auto rows = table.Rows(At("2026-03-10 12:00:00.000"));

  struct Expected {
    const char* computer;
    TClockSource source;
    TTrouble trouble;
    int32_t last, hour, day;
    int refusals;
    TDeviceState device;
    bool stale;
  };
  // Listed in the order Rows must return: falling trouble, then computer name, then source.
  const Expected expected[] = {
      {"meter-03", TClockSource::Tavor, TTrouble::Stale, -300, 0, -300, 0, TDeviceState::Answering, true},
      {"meter-01", TClockSource::Tavor, TTrouble::Lost, -300, -300, -300, 0, TDeviceState::Lost, false},
      // "Meter-02" and "METER-02" are one computer.
      {"meter-02", TClockSource::Gnss, TTrouble::Refusals, 10, 15000, 15000, 1, TDeviceState::Answering, false},
      {"meter-01", TClockSource::Gnss, TTrouble::LargeCorrection, 40, 1500, -2500, 0, TDeviceState::Answering, false},
      // Its correction of three days ago is forgotten; meter-05, heard of only then, is gone.
      {"meter-04", TClockSource::Gnss, TTrouble::None, 5, 5, 5, 0, TDeviceState::Answering, false},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const TClockRow& r = rows[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(std::to_string(i) + " " + r.Computer + " " + clockevents::SourceName(r.Source));
    EXPECT_EQ(r.Computer, e.computer);
    EXPECT_EQ(r.Source, e.source);
    EXPECT_EQ(r.Trouble, e.trouble);
    EXPECT_EQ(r.LastCorrectionMs, e.last);
    EXPECT_EQ(r.LargestHourMs, e.hour);
    EXPECT_EQ(r.LargestDayMs, e.day);
    EXPECT_EQ(r.RefusalsDay, e.refusals);
    EXPECT_EQ(r.Device, e.device);
    EXPECT_EQ(r.Stale, e.stale);
  }
  // meter-03's last event is four hours old, twice the default two-hour stale limit.
  EXPECT_NEAR(rows[0].AgeDays * 24, 4.0, 1e-6);
  EXPECT_EQ(rows[1].LastLine, "Тавор не отвечает на запрос!");

  // The chart: meter-01's GNSS corrections in arrival order, within the kept days.
  const auto chart = table.Chart(At("2026-03-10 12:00:00.000"));
  const auto gnss1 = std::find_if(chart.begin(), chart.end(), [](const auto& s) {
    return s.Computer == "meter-01" && s.Source == TClockSource::Gnss;
  });
  ASSERT_NE(gnss1, chart.end());
  std::vector<int32_t> corrections;
  for (const auto& p : gnss1->Points) corrections.push_back(p.CorrectionMs);
  // Includes values outside the last hour, such as -2500, since the chart spans kKeepDays.
  EXPECT_EQ(corrections, (std::vector<int32_t>{-2500, 120, 1500, 40}));
}

TEST(ClockTable, EveryRowGoesStaleWhenTheEventsStop) {
  size_t unreadable = 0;
  const TClockTable table = Replay("installation.events", unreadable);
  // Three hours after noon, every row's last event is past the two-hour limit.
  const auto rows = table.Rows(At("2026-03-10 15:00:00.000"));
  ASSERT_FALSE(rows.empty());
  for (const TClockRow& r : rows) {
    EXPECT_TRUE(r.Stale) << r.Computer;
    EXPECT_EQ(r.Trouble, TTrouble::Stale) << r.Computer;
  }
  // Still ordered by computer and source within the same trouble.
  EXPECT_EQ(rows.front().Computer, "meter-01");
  const std::string text = FormatTable(rows);
  EXPECT_EQ(text.substr(0, 5), "STATE");
  // "STALE" is as wide as its header "STATE", so it is followed by exactly the two spaces of
  // padding.
  EXPECT_NE(text.find("\nSTALE  "), std::string::npos) << text;
}

TEST(ClockTable, TheDeviceStateFollowsTheNewestEventEvenWhenAnOlderOneArrivesLate) {
  TClockTable table;
  auto add = [&](const char* arrival, TClockOutcome outcome) {
    clockevents::TClockEvent e;
    e.Source = TClockSource::Tavor;
    e.Outcome = outcome;
    e.ComputerName = "pc";
    table.Add({At(arrival), e});
  };
  add("2026-03-10 10:00:00.000", TClockOutcome::DeviceLost);
  EXPECT_EQ(table.Rows(At("2026-03-10 10:01:00.000"))[0].Device, TDeviceState::Lost);
  add("2026-03-10 10:05:00.000", TClockOutcome::DeviceBack);
  // A lost device replayed from a sender's buffer after the fact changes nothing.
  add("2026-03-10 10:02:00.000", TClockOutcome::DeviceLost);
  const auto rows = table.Rows(At("2026-03-10 10:06:00.000"));
  EXPECT_EQ(rows[0].Device, TDeviceState::Answering);
  EXPECT_EQ(rows[0].LastOutcome, TClockOutcome::DeviceBack);
  // Neither DeviceLost nor DeviceBack carries a correction.
  EXPECT_FALSE(rows[0].HasCorrection);
}

TEST(RecordedStream, ALineWrittenIsReadBackAndDamagedLinesAreNot) {
  TRecordedEvent r;
  r.Arrival = At("2026-03-10 11:59:58.250");
  r.Fields = {7301, 0x434C4B, 2, 12345, 1, -4500, "pc\tУстановка...", At("2026-03-10 11:59:58.000"),
              At("2026-03-10 11:59:53.500")};
  const std::string line = FormatRecordedLine(r);
  const auto back = ParseRecordedLine(line);
  ASSERT_TRUE(back);
  // Formatting what was read gives the same line byte for byte, including the tab inside the text.
  EXPECT_EQ(FormatRecordedLine(*back), line);
  EXPECT_EQ(back->Fields.Text, "pc\tУстановка...");
  EXPECT_EQ(back->Fields.Key5, -4500);

  const std::string bad[] = {
      "",
      "# comment",
      line.substr(0, 40),                                          // cut short
      "2026-02-30 10:00:00.000" + line.substr(23),                 // no such day
      "2026-03-10 10:00:00.00x" + line.substr(23),                 // not a digit
      line.substr(0, 24) + "99999999999" + line.substr(28),        // EvCode beyond 32 bits
  };
  for (const std::string& text : bad) EXPECT_FALSE(ParseRecordedLine(text)) << text;
}

}  // namespace
