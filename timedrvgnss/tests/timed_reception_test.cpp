// Timed reception: the line time from the port's settings, stalled sentences, the filtered
// setting with its estimate, the measure-only calibration, fractional receiver delays.
#include <gtest/gtest.h>

#include <cmath>

#include "gnss_test_support.h"
#include "timedrvgnss/line_timing.h"
#include "timedrvgnss/sample_filter.h"
#include "timedrvgnss/sentence_timing.h"

using namespace timedrvgnss;
using gnss_test::Sentence;
using platform::EncodeDateTime;

TEST(LineTiming, TheCharacterTimeFollowsThePortSettings) {
  struct Case {
    uint32_t baud;
    uint8_t databits, parity, stopbits;
    double bits;  // start + data + parity + stop
  };
  const Case cases[] = {{9600, 8, 0, 0, 10},  {4800, 7, 2, 0, 10},  {115200, 8, 0, 2, 11},
                        {9600, 8, 1, 1, 11.5}, {1200, 5, 3, 2, 9},   {38400, 6, 4, 1, 9.5}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CharTimeMs(c.baud, c.databits, c.parity, c.stopbits), c.bits * 1000.0 / c.baud) << c.baud;
  EXPECT_EQ(CharTimeMs(0, 8, 0, 0), 0);
  // A 72-byte RMC at 9600 baud, 8N1: 75 ms on the line.
  EXPECT_NEAR(LineTimeMs(72, CharTimeMs(9600, 8, 0, 0)), 75, 1e-9);
  // A stall is a span far beyond the line time; a late wake-up of a thread is not.
  EXPECT_FALSE(IsStalled(75 + 200, 75));
  EXPECT_TRUE(IsStalled(5000, 75));
  EXPECT_FALSE(IsStalled(6 + 240, 6));
  EXPECT_TRUE(IsStalled(6 + 300, 6));
}

TEST(SampleFilter, RejectsLateSamplesAndAveragesThoseThatAgree) {
  // 16 samples around -3000.4 ms with the receiver's jitter, three shifted by late wake-ups.
  std::vector<double> samples = {-3000.4, -2999.1, -3001.9, -3000.0, -2998.7, -3002.2, -3000.9, -2999.6,
                                 -3001.1, -3000.2, -2999.9, -3000.3, -3022.0, -3105.0, -3181.0, -2999.8};
  const auto estimate = EstimateOffset(samples);
  ASSERT_TRUE(estimate);
  EXPECT_EQ(estimate->Used, 13u);
  EXPECT_EQ(estimate->Total, 16u);
  double sum = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] > -3010) sum += samples[i];
  EXPECT_NEAR(estimate->OffsetMs, sum / 13, 1e-9);
  char text[64];
  std::snprintf(text, sizeof text, "по фильтру: %+.1f мс, образцов 13 из 16", -sum / 13);
  EXPECT_EQ(EstimateText(*estimate), text);

  struct Case {
    const char* name;
    std::vector<double> samples;
    std::optional<double> offset;
  };
  const Case cases[] = {
      {"one sample is its own estimate", {42.5}, 42.5},
      {"two that agree", {10, 11}, 10.5},
      {"two that do not", {10, 500}, std::nullopt},
      {"three far apart", {10, 500, -300}, std::nullopt},
      {"two of four agree", {0, 1, 300, -300}, 0.5},
      {"one of four agrees with the median", {0, 100, 200, 300}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto e = EstimateOffset(c.samples);
    ASSERT_EQ(e.has_value(), c.offset.has_value()) << c.name;
    if (e) {
      EXPECT_DOUBLE_EQ(e->OffsetMs, *c.offset) << c.name;
    }
  }
  EXPECT_DOUBLE_EQ(Median({3, 1, 2, 10}), 2.5);
}

TEST(ReceiverDelaySetting, TakesFractionsOfAMillisecond) {
  struct Case {
    const char* text;
    std::optional<double> ms;
  };
  const Case cases[] = {{"100", 100},        {"100.25", 100.25}, {" 12,5 ", 12.5}, {"-3.5", -3.5}, {"+7", 7},
                        {"", std::nullopt},  {"12ms", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseMilliseconds(c.text), c.ms) << c.text;
}

namespace {

// The library object fed directly with bytes whose LF arrives "now" on the steady clock.
class TimedReception : public ::testing::Test {
 protected:
  void Open(const std::string& settings) {
    folder = scratch.New("timed");
    gnss_test::WriteIni(folder / "Tempora.ini", "[TimeDrvGnss]\nPort=/dev/null-receiver\n" + settings);
    host = std::make_unique<gnss_test::FakeHost>((folder / "Tempora.ini").string());
    library = std::make_unique<TProjectLibrary>(host.get(), &ui);
    library->ExecuteCommand(1);
  }
  double CharMs() const {
    return CharTimeMs(library->Port.BaudRate(), library->Port.Databits(), library->Port.Parity(),
                      library->Port.Stopbits());
  }
  // Bytes as the port hands them over: paced at the line's rate, the last one arriving now.
  void Receive(const std::string& bytes, double lastArrivalMs) {
    const double first = lastArrivalMs - static_cast<double>(bytes.size() - 1) * CharMs();
    library->ReceiveBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), first, CharMs());
  }
  void ReceiveNow(const std::string& bytes) { Receive(bytes, SteadyNowMs()); }
  // An RMC naming `utc` (hundredths only).
  static std::string Rmc(platform::DateTime utc) {
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDate(utc, y, mo, d);
    platform::DecodeTime(utc, h, mi, s, ms);
    char body[96];
    std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.%02d,A,5545.1320,N,03736.9360,E,0.0,0.0,%02d%02d%02d,,", h, mi,
                  s, ms / 10, d, mo, y % 100);
    return Sentence(body);
  }
  std::string Journal() const {
    std::string text;
    for (const auto& line : gnss_test::JournalLines(folder)) text += line + "\n";
    return text;
  }

  gnss_test::ScratchFolders scratch;
  std::filesystem::path folder;
  gnss_test::RecordingUi ui;
  std::unique_ptr<gnss_test::FakeHost> host;
  std::unique_ptr<TProjectLibrary> library;
};

double Ms(platform::DateTime t) { return t * platform::kMsPerDay; }

}  // namespace

TEST_F(TimedReception, TheFilterSetsTheEstimateAndAppliesTheRefusalsToIt) {
  const platform::DateTime start = EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
  platform::FakeClock clock(start, 1000);
  platform::ScopedClock scoped(clock);
  Open("HourOffset=0\nbSynchroMode=1\nTimeDiscret=4\nSampleFilter=1\nReceiverDelayMs=0.5\n");
  EXPECT_EQ(library->ReceiverDelayMs, 0.5);
  int second = 0;
  // One RMC a second; the computer is `aheadMs` ahead of its named second (plus the 0.5 ms).
  auto rmc = [&](double aheadMs) {
    const platform::DateTime named = start + (++second) * 1000 * platform::kOneMs;
    clock.SetNow(named + aheadMs * platform::kOneMs);
    ReceiveNow(Rmc(named));
    clock.Advance(1000);
  };
  rmc(3000);  // the first period holds one sample: set at once, as without the filter
  ASSERT_EQ(clock.Sets().size(), 1u);

  // Four agree within a few ms, one came 150 ms late: the estimate is the mean of the four.
  const double aheads[] = {3001, 2999, 3002, 3000, 3150};
  for (double ahead : aheads) rmc(ahead);
  ASSERT_EQ(clock.Sets().size(), 2u);
  const platform::DateTime lastNamed = start + second * 1000 * platform::kOneMs;
  // Set at the fifth sentence: its now (named + 3150) corrected by the estimate, the mean of
  // -3000.5 + 0.5 (the delay) over the four that agree.
  EXPECT_NEAR(Ms(platform::SystemTimeToDateTime(clock.Sets()[1])), Ms(lastNamed) + 150, 1.0);
  EXPECT_NE(Journal().find("; установлено; "), std::string::npos);
  EXPECT_NE(Journal().find("по фильтру: +3000.0 мс, образцов 4 из 5"), std::string::npos) << Journal();
  EXPECT_EQ(ui.window->logLines.back(), "Поправка по фильтру: +3000.0 мс, образцов 4 из 5");

  // 15.3 s ahead: the estimate falls in the refused band; not set, and a new period starts.
  for (int i = 0; i < 5; ++i) rmc(15300 + i);
  EXPECT_EQ(clock.Sets().size(), 2u);
  EXPECT_NE(Journal().find("14-16 с или 29-31 с не применяется, по фильтру: +15301.5 мс, образцов 5 из 5"),
            std::string::npos)
      << Journal();

  // Samples far apart: no estimate, journaled once while the period waits for agreement.
  const double scattered[] = {3000, 3300, 2600, 3700, 2100, 3900};
  for (double ahead : scattered) rmc(ahead);
  EXPECT_EQ(clock.Sets().size(), 2u);
  const std::string journal = Journal();
  const auto first = journal.find("образцы периода не согласуются");
  ASSERT_NE(first, std::string::npos) << journal;
  EXPECT_EQ(journal.find("образцы периода не согласуются", first + 1), std::string::npos) << journal;
  // Once most agree again, the period's setting comes.
  for (int i = 0; i < 8; ++i) rmc(1000);
  EXPECT_EQ(clock.Sets().size(), 3u);
}

TEST_F(TimedReception, WithOneSentencePerPeriodTheFilterSetsAsWithoutIt) {
  std::vector<std::string> setsPerMode[2];
  for (int filter = 0; filter < 2; ++filter) {
    const platform::DateTime start = EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
    platform::FakeClock clock(start, 1000);
    platform::ScopedClock scoped(clock);
    library.reset();
    Open("HourOffset=100\nbSynchroMode=1\nTimeDiscret=0\nSampleFilter=" + std::to_string(filter) + "\n");
    const double aheads[] = {4000, 15300, 120, -2500, 40};
    for (int i = 0; i < 5; ++i) {
      const platform::DateTime named = start + (i + 1) * 1000 * platform::kOneMs;
      clock.SetNow(named + aheads[i] * platform::kOneMs);
      ReceiveNow(Rmc(named));
      clock.Advance(1000);
    }
    for (const auto& set : clock.Sets()) setsPerMode[filter].push_back(platform::DateTimeToIsoText(platform::SystemTimeToDateTime(set)));
  }
  EXPECT_EQ(setsPerMode[0].size(), 4u);  // 15.3 s is refused in both
  EXPECT_EQ(setsPerMode[1], setsPerMode[0]);
}

TEST_F(TimedReception, CompensationAddsTheComputedLineTimeAndDropsAStalledSentence) {
  const platform::DateTime start = EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
  platform::FakeClock clock(start, 1000);
  platform::ScopedClock scoped(clock);
  Open("HourOffset=0\nbSynchroMode=1\nTimeDiscret=0\nbAddTransmissionTime=1\nReceiverDelayMs=100\nBaudRate=4800\n"
       "Databits=7\nParity=2\n");
  const std::string rmc = Rmc(start);
  // 30 bytes, five seconds of silence, the rest: not used, and journaled once however often.
  for (int i = 0; i < 2; ++i) {
    const double now = SteadyNowMs();
    Receive(rmc.substr(0, 30), now - 5000);
    Receive(rmc.substr(30), now);
  }
  EXPECT_TRUE(clock.Sets().empty());
  const std::string journal = Journal();
  ASSERT_NE(journal.find("остановка на линии"), std::string::npos) << journal;
  EXPECT_EQ(journal.find("остановка на линии", journal.find("остановка на линии") + 1), std::string::npos);

  // At the line's pace: the receiver's time plus its delay plus the sentence's 10-bit
  // characters at 4800 baud (and the moments since its LF came, a few at most).
  ReceiveNow(rmc);
  ASSERT_EQ(clock.Sets().size(), 1u);
  const double lineMs = static_cast<double>(rmc.size()) * 10 * 1000.0 / 4800;
  const double set = Ms(platform::SystemTimeToDateTime(clock.Sets()[0]));
  EXPECT_GE(set, Ms(start) + 100 + lineMs - 1);
  EXPECT_LE(set, Ms(start) + 100 + lineMs + 200);

  // The LF came 300 ms ago, but the port's thread saw the last 20 bytes 250 ms late: the bytes
  // seen in time tell when the LF came.
  clock.Advance(1000);
  const double now = SteadyNowMs();
  const size_t early = rmc.size() - 20;
  Receive(rmc.substr(0, early), now - 300 - 20 * CharMs());
  Receive(rmc.substr(early), now - 50);
  ASSERT_EQ(clock.Sets().size(), 2u);
  const double late = Ms(platform::SystemTimeToDateTime(clock.Sets()[1]));
  EXPECT_GE(late, Ms(start) + 100 + lineMs + 300 - 1);
  EXPECT_LE(late, Ms(start) + 100 + lineMs + 300 + 200);
}

TEST_F(TimedReception, MeasureOnlyReportsTheMedianReceiverDelayAndNeverSetsTheClock) {
  const platform::DateTime start = EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
  platform::FakeClock clock(start, 1000);
  platform::ScopedClock scoped(clock);
  Open("HourOffset=0\nbSynchroMode=1\nbMeasureOnly=1\nTimeDiscret=5\nReceiverDelayMs=40\n");
  // The receiver starts each RMC 100 ms after its second (one at 180: an outlier the median ignores).
  const double delays[] = {100, 101, 99, 180, 100, 100};
  for (int i = 0; i < 6; ++i) {
    const platform::DateTime named = start + (i + 1) * 1000 * platform::kOneMs;
    const std::string rmc = Rmc(named);
    clock.SetNow(named + (delays[i] + static_cast<double>(rmc.size()) * CharMs()) * platform::kOneMs);
    ReceiveNow(rmc);
    clock.Advance(1000);
  }
  EXPECT_TRUE(clock.Sets().empty());
  const auto lines = gnss_test::JournalLines(folder);
  ASSERT_EQ(lines.size(), 1u) << Journal();  // five samples at least: the first report
  const auto at = lines[0].find("медиана задержки приемника ");
  ASSERT_NE(at, std::string::npos) << lines[0];
  const double median = std::stod(lines[0].substr(at + std::string("медиана задержки приемника ").size()));
  EXPECT_GT(median, 95);  // less the moments between each LF and its handling
  EXPECT_LE(median, 100.05);
  EXPECT_NE(lines[0].find("по 5 образцам"), std::string::npos) << lines[0];
}
