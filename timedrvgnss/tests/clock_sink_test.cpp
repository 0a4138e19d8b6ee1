// The clock sink of ClockSink 1: the datagram chronyd's SOCK driver reads, a sink that never
// blocks and says why a sample was not taken, the sample's arithmetic and outage reports, and
// the module handing every usable RMC over without setting the clock.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>

#include "gnss_test_support.h"
#include "platform/clock.h"
#include "timedrvgnss/chrony_sock_sink.h"
#include "timedrvgnss/sink_hand_over.h"

using namespace timedrvgnss;
using gnss_test::Sentence;

namespace {

// A bound datagram socket standing in for the daemon's.
class DaemonSocket {
 public:
  explicit DaemonSocket(std::string path) : path_(std::move(path)) { Bind(); }
  ~DaemonSocket() { Close(); }
  void Bind() {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    ::unlink(path_.c_str());
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << std::strerror(errno);
  }
  // Closed, its file left behind: a daemon that died.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::vector<std::string> Received() {
    std::vector<std::string> datagrams;
    char buf[256];
    for (ssize_t n; (n = ::recv(fd_, buf, sizeof buf, 0)) >= 0;) datagrams.emplace_back(buf, static_cast<size_t>(n));
    return datagrams;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

template <typename T>
T At(const std::string& bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(ChronySockSink, SendsOneDatagramInTheDaemonsSampleLayout) {
  test_support::TempFolder folder("gnss-sink");
  DaemonSocket daemon(folder.Path() + "/gnss.sock");
  ChronySockSink sink(folder.Path() + "/gnss.sock");
  const TSinkResult result = sink.Send({{1797115560, 250000}, -2.5});
  ASSERT_TRUE(result.Taken) << result.Reason;
  const auto datagrams = daemon.Received();
  ASSERT_EQ(datagrams.size(), 1u);
  const std::string& d = datagrams[0];
  // struct timeval tv; double offset; int pulse, leap, _pad, magic: 40 bytes on 64-bit Linux.
  ASSERT_EQ(d.size(), 40u);
  EXPECT_EQ(At<int64_t>(d, 0), 1797115560);
  EXPECT_EQ(At<int64_t>(d, 8), 250000);
  EXPECT_EQ(At<double>(d, 16), -2.5);
  EXPECT_EQ(At<int32_t>(d, 24), 0);  // a time sample, not a pulse
  EXPECT_EQ(At<int32_t>(d, 28), 0);  // no leap second
  EXPECT_EQ(At<int32_t>(d, 36), 0x534f434b);
}

TEST(ChronySockSink, ReportsWhyASampleWasNotTakenWithoutEverBlocking) {
  test_support::TempFolder folder("gnss-sink");
  DaemonSocket dead(folder.Path() + "/dead.sock");
  dead.Close();
  struct Case {
    const char* what;
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"no daemon has made the socket", folder.Path() + "/missing.sock", ENOENT},
      {"the daemon died and left its socket", folder.Path() + "/dead.sock", ECONNREFUSED},
      {"a path longer than a socket address", "/" + std::string(200, 'x'), ENAMETOOLONG},
      {"no path", "", ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChronySockSink sink(c.path);
    const TSinkResult result = sink.Send({{1, 0}, 0});
    EXPECT_FALSE(result.Taken);
    EXPECT_EQ(result.Error, c.error);
    EXPECT_FALSE(result.Reason.empty());
  }

  // A daemon that reads nothing: its queue fills, and the send fails at once instead of waiting.
  DaemonSocket busy(folder.Path() + "/busy.sock");
  ChronySockSink sink(folder.Path() + "/busy.sock");
  TSinkResult result;
  for (int i = 0; i < 100000 && (result = sink.Send({{1, 0}, 0})).Taken; ++i) {
  }
  EXPECT_FALSE(result.Taken);
  EXPECT_EQ(result.Error, EAGAIN);
}

// A sink that records what it was given and answers as told.
struct FakeSink final : IClockSink {
  TSinkResult Send(const TClockSample& sample) override {
    samples.push_back(sample);
    TSinkResult r;
    r.Taken = takes;
    if (!takes) {
      r.Error = ENOENT;
      r.Reason = "No such file or directory";
    }
    return r;
  }
  std::string Describe() const override { return "fake"; }
  std::vector<TClockSample> samples;
  bool takes = true;
};

// A complete sentence as the assembler hands it over: up to its CR, without the LF.
std::string Buffer(const std::string& body) {
  std::string s = Sentence(body);
  s.pop_back();
  return s;
}

const std::string kRmc = Buffer("GPRMC,123519.00,A,4807.038,N,01131.000,E,022.4,084.4,010327,003.1,W");

TEST(SinkHandOver, StampsTheSampleWithTheSystemClockAtTheLineFeed) {
  auto owned = std::make_unique<FakeSink>();
  FakeSink& sink = *owned;
  // 2027-03-01 12:35:17.250 UTC by the system clock, 200 ms after the LF arrived.
  const double unixNow = 1803904517.25;
  TSinkHandOver handOver(std::move(owned), {[&] { return platform::WallClockFromSeconds(unixNow); }, [] { return 1000.0; }});
  const auto out = handOver.Offer(kRmc, /*delayMs=*/100, /*lfTick=*/800);
  ASSERT_TRUE(out.has_value());
  ASSERT_EQ(sink.samples.size(), 1u);
  EXPECT_EQ(sink.samples[0].Arrival.seconds, 1803904517);
  EXPECT_EQ(sink.samples[0].Arrival.microseconds, 50000);
  // The receiver named 12:35:19.00, complete 100 ms later; the system clock said 12:35:17.05.
  EXPECT_NEAR(sink.samples[0].OffsetSeconds, 2.05, 1e-6);
  EXPECT_NEAR(UnixSecondsFromUtc(out->ReceiverUtc), 1803904519.1, 1e-6);
}

TEST(SinkHandOver, SendsOnlyUsableRmcsAndReportsEachOutageOnceWhileRetryingEverySample) {
  auto owned = std::make_unique<FakeSink>();
  FakeSink& sink = *owned;
  TSinkHandOver handOver(std::move(owned), {[] { return platform::WallClockTime{1803904517, 0}; }, [] { return 0.0; }});
  for (const std::string& unusable : {Buffer("GPGSA,A,3,05,12,,,,,,,,,,,1.8,1.0,1.5"),
                                      Buffer("GPRMC,123519.00,V,,,,,,,230394,,"), kRmc.substr(0, 20) + "\r"})
    EXPECT_FALSE(handOver.Offer(unusable, 0, 0).has_value());
  EXPECT_TRUE(sink.samples.empty());

  // A receiver date before the program was built (a week-number roll-over) is not sent.
  const auto early = handOver.Offer(Buffer("GPRMC,123519.00,A,,,,,,,150707,,"), 0, 0, platform::EncodeDate(2026, 12, 1));
  ASSERT_TRUE(early.has_value());
  EXPECT_TRUE(early->BeforeEarliest);
  EXPECT_TRUE(sink.samples.empty());

  struct Step {
    bool takes;
    TSinkNotice notice;
  };
  const Step steps[] = {
      {true, TSinkNotice::FirstTaken}, {true, TSinkNotice::None},         {false, TSinkNotice::OutageBegan},
      {false, TSinkNotice::None},      {false, TSinkNotice::None},        {true, TSinkNotice::OutageEnded},
      {true, TSinkNotice::None},       {false, TSinkNotice::OutageBegan},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    sink.takes = steps[i].takes;
    const auto out = handOver.Offer(kRmc, 0, 0);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->Notice, steps[i].notice);
    EXPECT_EQ(out->Result.Taken, steps[i].takes);
  }
  EXPECT_EQ(sink.samples.size(), std::size(steps)) << "every sample is tried, in an outage too";
  handOver.Restart();
  sink.takes = true;
  EXPECT_EQ(handOver.Offer(kRmc, 0, 0)->Notice, TSinkNotice::FirstTaken) << "a new start reports anew";
}

class ClockSinkModule : public gnss_test::ModuleOnPty {};

TEST_F(ClockSinkModule, HandsEveryUsableRmcToTheDaemonSetsNoClockAndReportsAnOutageOnce) {
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 8, 0), 1000);
  platform::ScopedClock scoped(clock);
  test_support::TempFolder sockets("gnss-sink");
  const std::string path = sockets.Path() + "/gnss.sock";
  auto daemon = std::make_unique<DaemonSocket>(path);
  std::vector<THandOver> handOvers;
  // A long period: clock setting would take one RMC a minute, the sink takes them all.
  Open("sink", "bSynchroMode=1\nHourOffset=0\nTimeDiscret=60\nClockSink=1\nChronySocket=" + path + "\n");
  library->Events.OnHandOver = [&](const THandOver& h) { handOvers.push_back(h); };
  auto rmc = [&] {
    Feed(Sentence("GPRMC,120000.00,A,,,,,,,010327,,") + Sentence("GPGGA,120000.00,,,,,1,08,,,,,,,"));
    clock.Advance(1000);
  };
  for (int i = 0; i < 3; ++i) rmc();
  EXPECT_EQ(daemon->Received().size(), 3u);
  EXPECT_TRUE(clock.Sets().empty()) << "the daemon keeps the clock";
  EXPECT_TRUE(attempts.empty());

  daemon->Close();  // the daemon stops: three samples are dropped, one report
  for (int i = 0; i < 3; ++i) rmc();
  daemon = std::make_unique<DaemonSocket>(path);  // and comes back
  rmc();
  EXPECT_EQ(daemon->Received().size(), 1u);
  ASSERT_EQ(handOvers.size(), 7u);
  EXPECT_EQ(std::count_if(handOvers.begin(), handOvers.end(), [](const THandOver& h) { return h.Result.Taken; }), 4);

  // Journal lines: time; event; target; correction; mode; talker; cause.
  const auto lines = gnss_test::JournalLines(folder);
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  const std::pair<const char*, std::string> expected[] = {
      {"; передача времени; ", "; chronyd " + path + " принимает"},
      {"; передача времени прервана; ", "; chronyd " + path + ": Connection refused"},
      {"; передача времени возобновлена; ", "; chronyd " + path + " снова принимает"},
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(expected[i].first), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(expected[i].second), std::string::npos) << lines[i];
  }
  EXPECT_EQ(ui.shellLog.size(), 3u);
  // The window shows every hand-over and whether the socket took it.
  const auto& log = ui.window->logLines;
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with(", принято"); }), 4);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("не принято (") != std::string::npos; }), 3);
}

}  // namespace
