// The sender against the reference event server on loopback: events arrive with their keys,
// an absent server costs nothing but one line in the program's log, and the flow comes back
// with the server.
#include <gtest/gtest.h>

#include "clock_event_probe.h"
#include "clockevents/clock_event_sender.h"
#include "test_support/pump.h"

using namespace clockevents;
using namespace clockevents_test;

namespace {

const double kNoon = 46000.5;  // some day, 12:00

TEST(ClockEventSender, AnEventReachesASubscriberThroughTheServer) {
  TClockEventProbe probe;
  ASSERT_TRUE(probe.Subscribe());
  std::vector<std::string> log;
  TClockEventSender sender({kTestEventCode, probe.ServerSetting()}, TClockSource::Gnss, "test",
                           [&](const std::string& line) { log.push_back(line); });
  ASSERT_TRUE(test_support::PumpUntil([] { return ESClientConnected(); }));
  sender.Send(TClockOutcome::Set, 1500.4, kNoon, kNoon + 1.5 / 86400, "установлено");
  ASSERT_TRUE(probe.WaitFor(1));
  const TReceived& r = probe.received[0];
  EXPECT_EQ(r.Fields.EvCode & ~kDaylightFlag, kTestEventCode);
  EXPECT_EQ(r.Event.Source, TClockSource::Gnss);
  EXPECT_EQ(r.Event.Outcome, TClockOutcome::Set);
  EXPECT_EQ(r.Event.ComputerName, LocalComputerName());
  EXPECT_EQ(r.Event.CorrectionMs, 1500);
  EXPECT_NEAR(r.Event.TimeSet, kNoon, platform::kOneMs);
  EXPECT_NEAR(r.Event.TimeBefore, kNoon + 1.5 / 86400, platform::kOneMs);
  EXPECT_EQ(r.Event.Line, "установлено");
  EXPECT_EQ(sender.Counts().Sent, 1);
  EXPECT_TRUE(log.empty()) << log[0];
}

TEST(ClockEventSender, WithEventCodeZeroNothingConnectsAndNothingIsSent) {
  TClockEventSender sender({0, "127.0.0.1:1"}, TClockSource::Tavor, "test", nullptr);
  sender.Send(TClockOutcome::Set, 0, kNoon, kNoon, "x");
  EXPECT_FALSE(ESClientConnected());
  EXPECT_EQ(sender.Counts().Sent + sender.Counts().Held, 0);
}

// The server is away: every Send returns at once having handed the event to the library's
// buffer (nothing waits for a connection), the outage is one line, and once the server is
// there the held events arrive and one more line tells the counts.
TEST(ClockEventSender, EventsHeldWhileTheServerIsAwayArriveWhenItComesBack) {
  // Learn a free loopback port, then leave it without a server.
  int port = 0;
  {
    TClockEventProbe first;
    port = first.Port();
  }
  std::vector<std::string> log;
  TClockEventSender sender({kTestEventCode, "127.0.0.1:" + std::to_string(port)}, TClockSource::Tavor, "test",
                           [&](const std::string& line) { log.push_back(line); });
  for (int i = 0; i < 3; ++i) sender.Send(TClockOutcome::Refused, i, kNoon, kNoon, "отказ " + std::to_string(i));
  EXPECT_EQ(sender.Counts().Held, 3);
  EXPECT_TRUE(sender.InOutage());
  EXPECT_TRUE(log.empty()) << "the first connection is given its grace";
  // The grace passes without a connection: one line, however long the outage lasts.
  ASSERT_TRUE(test_support::PumpUntil([&] { return !log.empty(); }, 10000));
  test_support::PumpFor(kOutageCheckMs + 200);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("не доставляются"), std::string::npos) << log[0];

  // The server comes up on that port, with a subscriber.
  esserver::ServerOptions options;
  options.port = port;
  options.protocolPort = -1;
  options.noticeStream = nullptr;
  esserver::TEsServerThread server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  std::vector<int32_t> corrections;
  static std::vector<int32_t>* sink;
  sink = &corrections;
  ConnectToES_Multiple("probe", "", kProbeAddress, port);
  EvSubscribe_Multiple(kProbeAddress, kClockEventTag, -1, -1, -1, -1, 1,
                       [](void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t k5, const char*, double,
                          double) { sink->push_back(k5); },
                       nullptr);
  // The subscriber may be announced after the sender replays its buffer: then the held events
  // pass unseen, so keep sending until one comes through, and check the held ones by count.
  ASSERT_TRUE(test_support::PumpUntil([&] { return !sender.InOutage(); }, 10000));
  ASSERT_TRUE(test_support::PumpUntil([&] { return server.Stats().events >= 3; }, 10000));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("отложено 3"), std::string::npos) << log[1];
  ASSERT_TRUE(test_support::PumpUntil(
      [&] {
        sender.Send(TClockOutcome::Set, 99, kNoon, kNoon, "снова");
        return !corrections.empty() && corrections.back() == 99;
      },
      10000));
  EXPECT_EQ(sender.Counts().Outages, 1);
  DisconnectFromES_Multiple(kProbeAddress);
}

}  // namespace
