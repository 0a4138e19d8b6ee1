// Bytes through a pty into the library object: sentence assembly, real receivers' captures, the
// synchronisation period.
#include <gtest/gtest.h>

#include <fstream>

#include "gnss_test_support.h"
#include "timedrvgnss/nmea_sentence.h"

using namespace timedrvgnss;
using gnss_test::ModuleOnPty;
using gnss_test::Sentence;

namespace {

class Reception : public ModuleOnPty {};

// A complete sentence of exactly n bytes from "$" to CR: "$GPABC" + filler + "*hh" CR.
std::string SentenceOfLength(size_t n) {
  std::string body = "GPABC" + std::string(n - 10, 'x');
  std::string s = Sentence(body);  // "$" body "*hh" CR LF
  return s;
}

}  // namespace

TEST_F(Reception, AssemblesSentencesByTheLineRules) {
  Open("assembly", "");
  const std::string rmc = Sentence("GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
  const std::string shownRmc = rmc.substr(1, rmc.size() - 3);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> shown;
  };
  const std::string eleven = SentenceOfLength(11), ten = SentenceOfLength(10);
  const std::string longest = SentenceOfLength(kMaxSentenceBytes), tooLong = SentenceOfLength(kMaxSentenceBytes + 1);
  const Case cases[] = {
      {"a plain sentence", rmc, {shownRmc}},
      {"noise before the dollar", "\x01garbage\xff" + rmc, {shownRmc}},
      {"LF without CR", rmc.substr(0, rmc.size() - 2) + "\n", {}},
      {"10 bytes", ten, {}},
      {"11 bytes", eleven, {eleven.substr(1, 9)}},
      {"200 bytes", longest, {longest.substr(1, 198)}},
      {"201 bytes", tooLong, {}},
      {"250 bytes without a dollar", std::string(250, 'a') + "\r\n", {}},
      {"a dollar and 201 bytes", "$" + std::string(201, 'b') + "\r\n", {}},
      {"a dollar restarts the sentence", "$GPGGA,cut" + rmc, {shownRmc}},
      {"sentences split across reads", rmc.substr(0, 7) + rmc.substr(7), {shownRmc}},
      {"bad checksum is still shown", "$GPRMC,1,A*00\r\n", {"GPRMC,1,A*00"}},
  };
  for (const Case& c : cases) {
    ui.window->sentences.clear();
    Feed(c.bytes);
    EXPECT_EQ(ui.window->sentences, c.shown) << c.name;
  }
  // A sentence longer than 200 bytes is dropped, even though it ends in CR LF.
  ui.window->sentences.clear();
  Feed(Sentence("GPTXT," + std::string(196, 'c')));
  EXPECT_TRUE(ui.window->sentences.empty());
  EXPECT_LE(library->Assembler().Buffer().size(), kMaxSentenceBytes);
}

TEST_F(Reception, TakesTheTimeOfEveryRmcOfRealReceivers) {
  const char* folder = std::getenv("NMEA_CAPTURES");
  ASSERT_TRUE(folder) << "NMEA_CAPTURES not set";
  Open("captures", "bSynchroMode=1\nTimeDiscret=0\nHourOffset=0\n");
  size_t total = 0;
  for (const char* name : {"quectel-l76k-nmea.log", "nmea-rtk.log", "unicore-um621.log", "st-teseo-liv3f.log",
                           "telit-pls83-w.log", "ublox-zed-f9p-nmea.log"}) {
    std::ifstream in(std::string(folder) + "/" + name);
    ASSERT_TRUE(in) << name;
    // The times the capture names, read here independently of the module.
    std::vector<std::string> expected;
    std::vector<std::string> bytes;
    for (std::string line; std::getline(in, line);) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      // Whole lines per write: the marker between writes must not cut a sentence.
      if (bytes.empty() || bytes.back().size() > 900) bytes.emplace_back();
      bytes.back() += line + "\r\n";
      if (line.size() > 6 && line.compare(3, 3, "RMC") == 0) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        if (f.size() > 9 && f[2] == "A") {
          const std::string& t = f[1];
          const std::string& d = f[9];
          expected.push_back("20" + d.substr(4, 2) + "-" + d.substr(2, 2) + "-" + d.substr(0, 2) + " " + t.substr(0, 2) +
                             ":" + t.substr(2, 2) + ":" + t.substr(4, 2) + "." + t.substr(7, 2) + "0");
        }
      }
    }
    attempts.clear();
    for (const std::string& chunk : bytes) Feed(chunk);
    std::vector<std::string> taken;
    for (const TSyncAttempt& a : attempts)
      if (a.Outcome != TSyncOutcome::NotUsable) taken.push_back(platform::DateTimeToIsoText(a.ReceiverUtc));
    EXPECT_EQ(taken, expected) << name;
    EXPECT_FALSE(expected.empty()) << name;
    total += taken.size();
    // Every capture predates this build: hour-offset mode takes none of them as a target.
    for (const TSyncAttempt& a : attempts) {
      if (a.Outcome != TSyncOutcome::NotUsable) {
        EXPECT_EQ(a.Outcome, TSyncOutcome::BeforeBuildDate) << name;
      }
    }
  }
  EXPECT_GT(total, 300u);
}

namespace {

// A fake clock whose "now" follows the receiver: each RMC names the computer's second.
struct PeriodRun {
  int sentences = 0;
  std::vector<int> setAt;  // 1-based numbers of the sentences that set the clock
};

}  // namespace

TEST_F(Reception, KeepsThePeriodAcrossAStopAndStartOfReception) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 3, 0), 1000);
  platform::ScopedClock scoped(clock);
  Open("period-restart", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=60\n");
  auto rmcNamingNowLess3s = [&] {
    int h, m, s, ms;
    platform::DecodeTime(clock.Now() - 3000 * platform::kOneMs, h, m, s, ms);
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d.00", h, m, s);
    Feed(Sentence(std::string("GPRMC,") + time + ",A,,,,,,,010327,,"));
  };
  rmcNamingNowLess3s();
  ASSERT_EQ(clock.Sets().size(), 1u);
  clock.SetNow(clock.Now() + 3000 * platform::kOneMs);  // ahead again
  clock.Advance(10000);
  library->StopReception();
  library->Start();
  rmcNamingNowLess3s();  // 10 s into the period: the restart does not open a new one
  EXPECT_EQ(clock.Sets().size(), 1u);
  clock.Advance(51000);
  rmcNamingNowLess3s();  // 61 s after the setting
  EXPECT_EQ(clock.Sets().size(), 2u);
}

TEST_F(Reception, SetsTheClockOncePerPeriod) {
  struct Case {
    int32_t timeDiscret;
    int sentences;
    std::vector<int> setAt;
  };
  // 60 s: the first sentence more than 60 s after the last setting; above 2147483 s the period
  // no longer fits 32-bit milliseconds, and must still hold.
  const Case cases[] = {{60, 130, {1, 62, 123}}, {3000000, 40, {1}}, {0, 3, {1, 2, 3}}};
  int run = 0;
  for (const Case& c : cases) {
    platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0) + 3 * platform::kOneMs * 1000, 1000);
    platform::ScopedClock scoped(clock);
    library.reset();
    Open("period" + std::to_string(run++), "bSynchroMode=1\nHourOffset=0\nTimeDiscret=" + std::to_string(c.timeDiscret) + "\n");
    std::vector<int> setAt;
    for (int n = 1; n <= c.sentences; ++n) {
      const size_t before = clock.Sets().size();
      int h, m, s, ms;
      platform::DecodeTime(clock.Now() - 3000 * platform::kOneMs, h, m, s, ms);  // the computer is 3 s ahead
      char time[16];
      std::snprintf(time, sizeof time, "%02d%02d%02d.00", h, m, s);
      Feed(Sentence(std::string("GPRMC,") + time + ",A,,,,,,,010327,,"));
      if (clock.Sets().size() > before) {
        setAt.push_back(n);
        clock.SetNow(clock.Now() + 3000 * platform::kOneMs);  // ahead again, for the next period
      }
      clock.Advance(1000);
    }
    EXPECT_EQ(setAt, c.setAt) << "TimeDiscret " << c.timeDiscret;
  }
}
