// What one client may cost the server: undelivered output, unfinished packets, connections, and
// a listening socket that cannot accept because the process has no descriptor left.
#include <fcntl.h>
#include <sys/resource.h>

#include "server_test_support.h"

using namespace estest;

namespace {

class ClientLimits : public ::testing::Test {
 protected:
  void StartServer(esserver::ServerLimits limits) {
    esserver::ServerOptions options;
    options.port = 0;
    options.protocolPort = -1;
    options.noticeStream = nullptr;
    options.limits = limits;
    server_ = std::make_unique<esserver::TEsServer>(options);
    server_->SetNoticeHook([this](const std::string& line) { notices_.push_back(line); });
    std::string error;
    ASSERT_TRUE(server_->Start(error)) << error;
  }
  size_t NoticesWith(const std::string& part) const {
    size_t n = 0;
    for (const auto& line : notices_) n += line.find(part) != std::string::npos;
    return n;
  }
  std::unique_ptr<esserver::TEsServer> server_;
  std::vector<std::string> notices_;
};

std::string EventBytes(int32_t evCode) {
  eventlink::TEvRecord event;
  event.EvCode = evCode;
  event.Text = std::string(40, 'x');
  return ValueBytes(eventlink::MakeEventsPacket(event));
}

TEST_F(ClientLimits, AClientThatDoesNotReadIsDroppedAndTheOthersKeepTheirEvents) {
  esserver::ServerLimits limits;
  limits.maxOutputBytes = 64 * 1024;
  StartServer(limits);
  Peer sleeper(server_->Port(), 4096);  // subscribes, then never reads
  Peer reader(server_->Port());
  Peer flooder(server_->Port());
  SubscribeToEverything(sleeper);
  SubscribeToEverything(reader);
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().packets >= 4; }));

  // Far more than the socket buffers and the limit hold together (loopback send buffers may
  // grow to a few megabytes).
  const std::string burst = [] {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += EventBytes(i);
    return bytes;
  }();
  for (int round = 0; round < 1000 && server_->Stats().clientsDropped == 0; ++round) {
    ASSERT_TRUE(flooder.Send(burst));
    PumpFor(1);
    reader.ReadAvailable();
  }
  EXPECT_EQ(server_->Stats().clientsDropped, 1u);
  EXPECT_EQ(NoticesWith("does not read"), 1u);
  EXPECT_TRUE(sleeper.ClosedByServer());
  // The reader still gets what is sent after the drop.
  eventlink::TEvRecord last;
  last.EvCode = 99999;
  ASSERT_TRUE(flooder.Send(ValueBytes(eventlink::MakeEventsPacket(last))));
  bool sawLast = false;
  PumpUntil([&] {
    while (auto p = reader.WaitFor(eventlink::pkEvents, 50)) {
      for (const auto& e : eventlink::ParseEventsPacket(*p)) sawLast |= e.EvCode == last.EvCode;
    }
    return sawLast;
  });
  EXPECT_TRUE(sawLast);
  EXPECT_EQ(server_->Stats().clientsConnected, 2u);
}

// Routed packets are gathered per client and sent once the chunk in hand is done; what is
// gathered counts against the limit only after the kernel has refused it.
TEST_F(ClientLimits, ABurstLargerThanTheLimitReachesAReaderWholeAndInOrder) {
  esserver::ServerLimits limits;
  limits.maxOutputBytes = 4096;
  StartServer(limits);
  Peer reader(server_->Port());
  Peer sender(server_->Port());
  SubscribeToEverything(reader);
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().packets >= 2; }));
  std::string burst;
  constexpr int kEvents = 100;  // about 17 KB, sent in one piece
  for (int i = 0; i < kEvents; ++i) burst += EventBytes(i);
  ASSERT_TRUE(sender.Send(burst));
  std::vector<int32_t> codes;
  PumpUntil([&] {
    while (auto p = reader.WaitFor(eventlink::pkEvents, 50))
      for (const auto& e : eventlink::ParseEventsPacket(*p)) codes.push_back(e.EvCode);
    return codes.size() >= kEvents;
  });
  EXPECT_EQ(server_->Stats().clientsDropped, 0u);
  ASSERT_EQ(codes.size(), size_t(kEvents));
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(codes[i], i);
}

TEST_F(ClientLimits, UnfinishedPacketsShareOneBudgetAndTheClientThatPassesItIsDropped) {
  esserver::ServerLimits limits;
  limits.maxUnfinishedBytes = 1000 * 1000;
  StartServer(limits);
  // A value packet that starts and goes on without an end.
  const std::string unfinished = "\x02" + std::string(400 * 1000, '\x80');
  Peer first(server_->Port()), third(server_->Port());
  auto second = std::make_unique<Peer>(server_->Port());
  ASSERT_TRUE(first.Send(unfinished));
  ASSERT_TRUE(second->Send(unfinished));
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().unfinishedBytes >= 800 * 1000; }));
  ASSERT_TRUE(third.Send(unfinished));
  EXPECT_TRUE(third.ClosedByServer());
  EXPECT_EQ(NoticesWith("unfinished packets"), 1u);
  EXPECT_LE(server_->Stats().unfinishedBytes, limits.maxUnfinishedBytes);

  // Finishing a packet (this one is garbage) or leaving gives the bytes back.
  ASSERT_TRUE(first.Send("\x03"));
  second.reset();
  EXPECT_TRUE(PumpUntil([&] { return server_->Stats().unfinishedBytes == 0; }));
  EXPECT_TRUE(first.WaitFor(eventlink::pkServerInfo));
}

TEST_F(ClientLimits, AClientKeepsNoLargeBufferAfterALargePacket) {
  StartServer({});
  Peer peer(server_->Port());
  // Garbage, but a whole packet: it is read in full, then ignored.
  ASSERT_TRUE(peer.Send("\x02" + std::string(2 * 1000 * 1000, '\x80') + "\x03"));
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().packets == 1; }));
  EXPECT_LT(server_->ClientBufferBytes(), 512u * 1024);
  EXPECT_TRUE(peer.WaitFor(eventlink::pkServerInfo));
}

TEST_F(ClientLimits, ConnectionsPastTheLimitAreRefusedWithOneLineUntilThereIsRoom) {
  esserver::ServerLimits limits;
  limits.maxClients = 2;
  StartServer(limits);
  auto a = std::make_unique<Peer>(server_->Port());
  Peer b(server_->Port());
  ASSERT_TRUE(a->WaitFor(eventlink::pkServerInfo));
  ASSERT_TRUE(b.WaitFor(eventlink::pkServerInfo));
  Peer c(server_->Port()), d(server_->Port());
  EXPECT_TRUE(c.ClosedByServer());
  EXPECT_TRUE(d.ClosedByServer());
  EXPECT_EQ(server_->Stats().clientsRefused, 2u);
  EXPECT_EQ(NoticesWith("client refused"), 1u);

  a.reset();
  ASSERT_TRUE(PumpUntil([&] { return server_->Stats().clientsConnected == 1; }));
  EXPECT_EQ(NoticesWith("2 connection(s) refused"), 1u);
  Peer e(server_->Port());
  EXPECT_TRUE(e.WaitFor(eventlink::pkServerInfo));
}

// Lowers the process's descriptor limit for one test and fills it up.
class DescriptorShortage {
 public:
  DescriptorShortage() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &low);
  }
  void Exhaust() {
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
  }
  void Release() {
    for (int fd : held_) close(fd);
    held_.clear();
  }
  ~DescriptorShortage() {
    Release();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

TEST_F(ClientLimits, AtTheDescriptorLimitTheListenerRestsInsteadOfSpinning) {
  DescriptorShortage shortage;
  esserver::ServerLimits limits;
  limits.acceptBackoffMs = 50;
  StartServer(limits);
  Peer waiting(server_->Port());  // connected in the backlog, not yet accepted
  ASSERT_TRUE(waiting.Connected());
  shortage.Exhaust();

  // A spinning watch runs thousands of times in 300 ms; resting, it wakes every 50 ms.
  auto& queue = platform::MessageQueue::ForCurrentThread();
  int handled = 0;
  for (int slice = 0; slice < 30; ++slice) handled += queue.ProcessMessages(10);
  EXPECT_LT(handled, 40);
  EXPECT_EQ(NoticesWith("accept failed"), 1u);

  shortage.Release();
  EXPECT_TRUE(waiting.WaitFor(eventlink::pkServerInfo));
  EXPECT_EQ(server_->Stats().clientsConnected, 1u);
}

}  // namespace
