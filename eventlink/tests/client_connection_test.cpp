// The client connection against a scripted peer on loopback: announce, replay, send buffer,
// events in both framings, receive dispatch and callbacks.
#include <thread>

#include "client_test_support.h"
#include "eventlink/client/connection_config.h"
#include "platform/datetime.h"

using namespace clienttest;
using eventlink::Variant;

namespace {

// Noon in mid-January and mid-July. DaylightBitFollowsTheFirstTimeStamp expects the daylight bit
// to be set for kJuly and cleared for kJanuary.
const double kJanuary = platform::EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);
const double kJuly = platform::EncodeDateTime(2024, 7, 15, 12, 0, 0, 0);

// Fetched on every call rather than kept, so that after FreshPool or RecreateProcessPool it
// answers the new pool's default connection.
std::shared_ptr<eventlink::TTCPClientSocket> Default() { return eventlink::ProcessPool().DefaultConnection(); }

// Connections are numbered in the order the peer accepted them. Everything received on one of them
// is split into whole packets.
std::vector<Packet> PacketsOf(const ScriptedPeer& peer, size_t connection) {
  return SplitPackets(peer.Received(connection));
}

// Checks the connection count first, so Received is never asked about a connection the peer has
// not accepted yet. The count is a minimum, not an exact number.
bool HasPackets(const ScriptedPeer& peer, size_t connection, size_t count) {
  return peer.Connections() > connection && SplitPackets(peer.Received(connection)).size() >= count;
}

// The arguments of one event callback, plus the thread it ran on.
struct EventSeen {
  int32_t evCode, key1, key2, key3, key4, key5;
  std::string text;
  double time1, time2;
  std::thread::id thread;
};
// Both recorders are cleared in SetUp, so each test sees only its own callbacks.
std::vector<EventSeen> g_events;
std::vector<std::string> g_order;

// When userData is given, it must be a C string naming the subscription; it goes into g_order so a
// test can check the dispatch order. With nullptr, only the event is recorded.
void RecordEvent(void* userData, int32_t evCode, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5,
                 const char* text, double t1, double t2) {
  g_events.push_back({evCode, k1, k2, k3, k4, k5, text, t1, t2, std::this_thread::get_id()});
  if (userData) g_order.push_back(static_cast<const char*>(userData));
}

// Queues events with the keys `key`, `key` + 1, ... while the peer does not read, until the
// socket is full and the kernel has taken only part of a packet. Answers the next key. When the
// kernel happens to stop on a packet boundary, the peer takes what arrived and the filling
// goes on, so that the cut lands elsewhere.
int FillUntilAPacketIsCut(ScriptedPeer& peer, int key) {
  // kAttempts bounds the drain-and-refill rounds, and kMostEvents caps the keys, so a kernel that
  // never refuses bytes cannot keep the loop going forever.
  constexpr int kAttempts = 20;
  constexpr int kMostEvents = 2000000;
  auto connection = Default();
  for (int attempt = 0; attempt < kAttempts && key < kMostEvents; ++attempt) {
    // Queues events until the connection reports that the kernel would take no more.
    while (!connection->WaitingForSocket() && key < kMostEvents)
      SendEventToES_Ex(1, key++, 0, 5, 0, 0, "fill", kJanuary, kJanuary);
    // The next key is also the number of events queued so far when the caller started from key 0.
    if (connection->PacketPartlySent()) return key;
    // The socket filled on a packet boundary. The peer takes what reached it, and the pump waits
    // until the client can write again before the next round. If every round ends on a boundary,
    // the key is still returned and the caller's assertion reports it.
    peer.Drain();
    PumpUntil([&] { return !connection->WaitingForSocket(); }, 1000);
  }
  return key;
}

// SetUp gives every test a fresh pool aimed at its own peer, with no connections or subscriptions
// left from before. TearDown disconnects and restores the process settings, such as ClientBufSize,
// that a test may have changed.
class ClientConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_order.clear();
    FreshPool(peer_.Port());
  }
  void TearDown() override {
    DisconnectFromES_Ex();
    eventlink::ProcessSettings() = eventlink::TProcessSettings{};
  }
  // Connects the default and waits for the announce (hello, identity, monitor, clears).
  void ConnectAndAnnounce(const char* name = "Client-A") {
    ConnectToES_Ex1(name, "user1");
    // Five packets on the first connection: hello, identity, monitor off and the two subscription
    // clears.
    ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 5); }));
  }
  ScriptedPeer peer_;
};

TEST_F(ClientConnection, AnnounceGoesOutInOrderByteForByteBeforeOlderPendingPackets) {
  ConnectToES_Ex1("Client-A", "user1");
  // Queued before the first connect: they replay in the announce and go out again after it.
  EvSubscribe(1, -1, -1, -1, -1, 9, RecordEvent, nullptr);
  DataSubscribe(10, 20, 30, 40, 2, nullptr, nullptr);
  SendEventToES_Ex(100, 1, 2, 3, 4, 5, "first", kJanuary, kJanuary);

  const std::string name = "Client-A";
  // The whole expected stream. First comes the hello in text framing, then identity and monitor
  // off. Next are the event-subscription clear with its replayed subscription and the
  // data-subscription clear with its replay. Last are the two subscription packets and the event
  // that were already queued.
  std::string expected = eventlink::BuildTextPacket(eventlink::MakeHelloRecord(name));
  expected += ValueBytes(eventlink::MakeIdentityPacket(name, eventlink::LocalComputerName(),
                                                       eventlink::RunningProgramPath(), "user1"));
  expected += ValueBytes(eventlink::MakeBarePacket(eventlink::pkMonitorOff));
  expected += ValueBytes(eventlink::MakeBarePacket(eventlink::pkEvSubscribeClear));
  const std::string evSub = ValueBytes(eventlink::MakeEvSubscribePacket(eventlink::pkEvSubscribe, {1, -1, -1, -1, -1}, 9));
  const std::string dataSub = ValueBytes(eventlink::MakeDataSubscribePacket(eventlink::pkDataSubscribe, 10, 20, 30, 40, 2));
  expected += evSub;
  expected += ValueBytes(eventlink::MakeBarePacket(eventlink::pkDataSubscribeClear));
  expected += dataSub;
  expected += evSub + dataSub;
  // Time3 is kJanuary as well. No server info has asked for value packets, so the event goes out
  // in text framing.
  eventlink::TEvRecord event{100, 1, 2, 3, 4, 5, kJanuary, kJanuary, kJanuary, "first"};
  expected += eventlink::BuildTextPacket(eventlink::MakeEventTextRecord(event));

  // Waits only until enough bytes have arrived. The exact comparison then also fails on any extra
  // or out-of-place byte.
  ASSERT_TRUE(PumpUntil([&] { return peer_.Connections() == 1 && peer_.Received(0).size() >= expected.size(); }));
  EXPECT_EQ(peer_.Received(0), expected);
  EXPECT_TRUE(ESClientConnected());
}

TEST_F(ClientConnection, ReconnectReplaysSubscriptionsThenEventsQueuedWhileDownInOrder) {
  ConnectAndAnnounce();
  EvSubscribe(7, 7, 7, 7, 7, 1, RecordEvent, nullptr);
  // Six packets: the announce and the new subscription.
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 6); }));
  // Only the current connection is closed; the peer keeps listening, so the client's reconnect
  // becomes connection 1.
  peer_.CloseCurrent();
  ASSERT_TRUE(PumpUntil([] { return !ESClientConnected(); }));
  // Whatever the client manages to queue before it notices, and after: all must follow the announce.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendEventToES_Ex(1, 100 + i, 0, 5, 0, 0, "down", kJanuary, kJanuary), 0);

  // Kinds in order: hello 1, identity 16, monitor 19, event-subscription clear 4, the subscription
  // 3, data-subscription clear 9, then the three events 5. There are no data subscriptions, so
  // nothing follows the 9.
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 1, 9); }));
  auto packets = PacketsOf(peer_, 1);
  std::vector<int32_t> kinds;
  for (auto& p : packets) kinds.push_back(p.kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 16, 19, 4, 3, 9, 5, 5, 5}));
  // The events keep their send order behind the announce: keys 100, 101 and 102.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(packets[6 + i].record.Key1, 100 + i);
}

TEST_F(ClientConnection, RefreshAnnounceRepeatsIdentityAndSubscriptionsWithoutClears) {
  ConnectAndAnnounce();
  EvSubscribe(7, 7, 7, 7, 7, 1, RecordEvent, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 6); }));
  const size_t before = PacketsOf(peer_, 0).size();
  // The refresh timer's handler is called directly instead of waiting for the timer.
  Default()->OnRefreshTimer();
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, before + 4); }));
  auto packets = PacketsOf(peer_, 0);
  std::vector<int32_t> kinds;
  for (size_t i = before; i < packets.size(); ++i) kinds.push_back(packets[i].kind);
  // Hello, identity, monitor and the event subscription, with no clear packet of kind 4 or 9.
  EXPECT_EQ(kinds, (std::vector<int32_t>{1, 16, 19, 3}));
}

// The refresh comes while the kernel holds the first part of a packet: the rest of that packet
// goes out before the refresh's hello, and every packet arrives whole.
TEST_F(ClientConnection, RefreshAnnounceWaitsBehindAPartlySentPacket) {
  ConnectAndAnnounce();
  // With the peer no longer reading, the kernel buffers fill and the client has to keep bytes
  // back.
  peer_.SetReading(false);
  // Keys start at 0, so sent is also the number of events queued.
  const int sent = FillUntilAPacketIsCut(peer_, 0);
  ASSERT_TRUE(Default()->PacketPartlySent()) << "the kernel never cut a packet";
  Default()->OnRefreshTimer();
  peer_.SetReading(true);
  // The pending buffer is empty only once both the cut packet's rest and the refresh have gone
  // out.
  ASSERT_TRUE(PumpUntil([&] { return Default()->PendingLength() == 0; }, 10000));
  // The first announce (5 packets), the events, the refresh (hello, identity, monitor).
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 5 + static_cast<size_t>(sent) + 3); }));

  size_t errors = 0;
  std::vector<int32_t> keys;
  int hellos = 0;
  // SplitPackets counts into errors the bytes that do not parse as a packet, such as a packet cut
  // into by another.
  for (auto& p : SplitPackets(peer_.Received(0), &errors)) {
    if (p.kind == 1) ++hellos;
    if (p.kind == 5) keys.push_back(p.record.Key1);
  }
  EXPECT_EQ(errors, 0u) << "a packet was cut into";
  // One hello from the first announce and one from the refresh.
  EXPECT_EQ(hellos, 2);
  ASSERT_EQ(keys.size(), static_cast<size_t>(sent));
  // Every event arrived exactly once, in send order.
  for (int i = 0; i < sent; ++i) ASSERT_EQ(keys[i], i);
  // The refresh reused the connection rather than reconnecting.
  EXPECT_EQ(peer_.Connections(), 1u);
}

TEST_F(ClientConnection, FullSendBufferRefusesEventsFromTheLimitOn) {
  // No server: point the defaults at a port nobody listens on.
  int freePort;
  {
    ScriptedPeer gone;
    freePort = gone.Port();
  }
  FreshPool(freePort);
  // Set before the connection is made; TearDown restores the default.
  eventlink::ProcessSettings().ClientBufSize = 1000;
  ConnectToES_Ex("buffered");
  std::vector<int32_t> results;
  // Text events are 230 bytes: 0, 230, 460, 690 and 920 are under the limit, 1150 is not.
  for (int i = 0; i < 7; ++i) results.push_back(SendEventToES_Ex(1, i, 0, 5, 0, 0, "x", kJanuary, kJanuary));
  EXPECT_EQ(results, (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1}));
  // Five 230-byte events are 1150 bytes, over the 1000 limit. The limit is checked before an event
  // is added, so the buffer can end up to one packet beyond it.
  EXPECT_EQ(Default()->PendingLength(), 5 * 230);
}

TEST_F(ClientConnection, Key2AndKey3SubstitutionFollowsTheConnectionSettings) {
  // The settings are written first and the pool is recreated so that it reads them.
  WriteEventServerValue("OBJChangeCode", 7);
  WriteEventServerValue("bIKMEventMode", 1);
  eventlink::RecreateProcessPool();
  ConnectAndAnnounce();
  struct Case { int32_t key2, key3, wantKey2, wantKey3; };
  // With key3 0, key3 becomes 7 and key2 loses 1000 when it lies above 1000 up to 2000: 1500 gives
  // 500 and 2000 gives 1000, while 1000 and 2001 stay. With key3 3, both keys pass unchanged.
  const Case cases[] = {{1500, 0, 500, 7}, {1000, 0, 1000, 7}, {2001, 0, 2001, 7}, {2000, 0, 1000, 7}, {1500, 3, 1500, 3}};
  const size_t before = PacketsOf(peer_, 0).size();
  for (const auto& c : cases) SendEventToES_Ex(1, 0, c.key2, c.key3, 0, 0, "", kJanuary, kJanuary);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, before + std::size(cases)); }));
  auto packets = PacketsOf(peer_, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(packets[before + i].record.Key2, cases[i].wantKey2);
    EXPECT_EQ(packets[before + i].record.Key3, cases[i].wantKey3);
  }
}

TEST_F(ClientConnection, DaylightBitFollowsTheFirstTimeStamp) {
  ConnectAndAnnounce();
  const size_t before = PacketsOf(peer_, 0).size();
  // The first time stamp is in July and the second in January, so the bit is expected to be added.
  SendEventToES_Ex(1, 0, 0, 5, 0, 0, "", kJuly, kJanuary);
  // The bit is already set, but the first time stamp is in January, so it is expected to be
  // cleared.
  SendEventToES_Ex(1 | 0x40000, 0, 0, 5, 0, 0, "", kJanuary, kJuly);
  // A data record whose code has bit 40 set; the daylight bit is expected to be added beside the
  // existing bits.
  SendDataToEs_Ex(int64_t{1} << 40 | 1, 1, 2, 3, 4, kJuly, kJuly, 1.5, 2.5);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, before + 3); }));
  auto packets = PacketsOf(peer_, 0);
  EXPECT_EQ(packets[before].record.EvCode, 1 | 0x40000);
  EXPECT_EQ(packets[before + 1].record.EvCode, 1);
  auto data = eventlink::ParseDataPacket(packets[before + 2].value);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(data->DataCode, (int64_t{1} << 40) | 1 | 0x40000);
  EXPECT_EQ(data->Tag, 4023);
  // Key2 and Key3 of data pass unchanged here, since no substitution settings were written in this
  // test.
  EXPECT_EQ(data->Key2, 2);
  EXPECT_EQ(data->Key3, 3);
}

// The peer sends this server-info array. The test expects a true second element to switch the
// client's events to value packets, and false to switch them back to text.
Variant ServerInfo(bool valueEvents) {
  return Variant::ArrayOf({Variant::Integer(17), Variant::Boolean(valueEvents), Variant::String("extra")});
}

// The callback's userData must point to a Variant, which receives a copy of each server info.
int g_serverInfoCalls = 0;
void RecordServerInfo(void* userData, const ESVariant* info) {
  ++g_serverInfoCalls;
  *static_cast<Variant*>(userData) = *info;
}

TEST_F(ClientConnection, ServerInfoSwitchesEventsBetweenTextAndValuePackets) {
  ConnectAndAnnounce();
  Variant seen;
  g_serverInfoCalls = 0;
  ServerInfoSubscribe(RecordServerInfo, &seen);
  size_t before = PacketsOf(peer_, 0).size();
  // Sent before any server info has arrived, so it goes out in text framing.
  SendEventToES_Ex(1, 11, 0, 5, 0, 0, "text", kJanuary, kJanuary);
  peer_.Send(ValueBytes(ServerInfo(true)));
  ASSERT_TRUE(PumpUntil([] { return g_serverInfoCalls == 1; }));
  EXPECT_EQ(seen, ServerInfo(true));
  // Its second time differs from the first. In value framing, Time3 is expected to equal Time2.
  SendEventToES_Ex(1, 12, 0, 5, 0, 0, "value", kJanuary, kJanuary + 0.5);
  peer_.Send(ValueBytes(ServerInfo(false)));
  ASSERT_TRUE(PumpUntil([] { return g_serverInfoCalls == 2; }));
  SendEventToES_Ex(1, 13, 0, 5, 0, 0, "text again", kJanuary, kJanuary);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, before + 3); }));
  auto packets = PacketsOf(peer_, 0);
  EXPECT_TRUE(packets[before].text);
  EXPECT_EQ(packets[before].record.Key1, 11);
  ASSERT_FALSE(packets[before + 1].text);
  auto events = eventlink::ParseEventsPacket(packets[before + 1].value);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Key1, 12);
  EXPECT_EQ(events[0].Text, "value");
  EXPECT_DOUBLE_EQ(events[0].Time3, events[0].Time2);
  EXPECT_TRUE(packets[before + 2].text);
}

// One value-framed events packet per key1, each with event code 42 and keys 2 to 5. The non-ASCII
// text checks that it passes through unchanged.
std::string EventsBytes(std::initializer_list<int32_t> key1s) {
  std::string out;
  for (int32_t k : key1s)
    out += ValueBytes(eventlink::MakeEventsPacket({42, k, 2, 3, 4, 5, kJanuary, kJanuary, kJanuary, "из сервера"}));
  return out;
}

TEST_F(ClientConnection, ReceivedEventsReachMatchingSubscriptionsOnTheCreatingThread) {
  ConnectAndAnnounce();
  static const char kWild[] = "wild", kExact[] = "exact";
  // The fields after the first are matched against key2 to key5, with -1 matching anything.
  EvSubscribe(1, 2, 3, 4, 5, 1, RecordEvent, const_cast<char*>(kExact));
  EvSubscribe(1, -1, -1, -1, -1, 1, RecordEvent, const_cast<char*>(kWild));
  EvSubscribe(9, -1, -1, -1, -1, 1, RecordEvent, const_cast<char*>(kWild));
  // Key1 1 matches the exact and the first wildcard subscription; key1 8 matches none.
  peer_.Send(EventsBytes({1, 8}));
  ASSERT_TRUE(PumpUntil([] { return g_events.size() >= 2; }));
  // Gives any further, unexpected callbacks time to show up.
  PumpFor(20);
  // The wildcard subscription is called first, although it was made after the exact one.
  EXPECT_EQ(g_order, (std::vector<std::string>{"wild", "exact"}));
  EXPECT_EQ(g_events[0].evCode, 42);
  EXPECT_EQ(g_events[0].text, "из сервера");
  // Callbacks run on the thread that created the pool and pumps messages.
  EXPECT_EQ(g_events[0].thread, std::this_thread::get_id());
}

struct DataSeen {
  int64_t code;
  int32_t k1, k2, k3, k4, tag;
  double v1;
};
std::vector<std::pair<std::string, DataSeen>> g_data;
// The callback's userData must be a C string naming the subscriber.
void RecordData(void* userData, int64_t code, int32_t k1, int32_t k2, int32_t k3, int32_t k4, double, double,
                double v1, double, int32_t tag) {
  g_data.push_back({static_cast<const char*>(userData), {code, k1, k2, k3, k4, tag, v1}});
}

TEST_F(ClientConnection, ReceivedDataReachSubscriptionsAndThenTheMonitor) {
  ConnectAndAnnounce();
  g_data.clear();
  static const char kSub[] = "sub", kMonitor[] = "monitor";
  DataSubscribe(10, 20, 30, 40, 1, RecordData, const_cast<char*>(kSub));
  DataMonitorSubscribe(RecordData, const_cast<char*>(kMonitor));
  eventlink::TDataRecord data;
  data.DataCode = 77;
  data.Key1 = 10, data.Key2 = 20, data.Key3 = 30, data.Key4 = 40;
  data.Value1 = 3.25;
  data.Tag = 5;
  peer_.Send(ValueBytes(eventlink::MakeDataPacket(data)));
  ASSERT_TRUE(PumpUntil([] { return g_data.size() >= 2; }));
  // The subscription is called before the monitor.
  EXPECT_EQ(g_data[0].first, "sub");
  EXPECT_EQ(g_data[1].first, "monitor");
  EXPECT_EQ(g_data[0].second.k2, 20);
  EXPECT_EQ(g_data[0].second.k3, 30);
  EXPECT_EQ(g_data[0].second.v1, 3.25);
  // The monitor state went to the server as [18].
  auto packets = PacketsOf(peer_, 0);
  // DataMonitorSubscribe sent the monitor-on packet as the latest packet to the server.
  EXPECT_EQ(packets.back().kind, eventlink::pkMonitorOn);
}

// Calls two exports from inside a callback: a reply event keyed 1000 above the received key1, and
// a new subscription.
void SendFromCallback(void*, int32_t, int32_t k1, int32_t, int32_t, int32_t, int32_t, const char*, double, double) {
  g_events.push_back({});
  SendEventToES_Ex(2, k1 + 1000, 0, 5, 0, 0, "reply", kJanuary, kJanuary);
  EvSubscribe(55, 55, 55, 55, 55, 3, RecordEvent, nullptr);
}

TEST_F(ClientConnection, CallbacksMayCallExportsOfTheirOwnConnection) {
  ConnectAndAnnounce();
  EvSubscribe(1, -1, -1, -1, -1, 1, SendFromCallback, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 6); }));
  const size_t before = PacketsOf(peer_, 0).size();
  peer_.Send(EventsBytes({1}));
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, before + 2); }));
  auto packets = PacketsOf(peer_, 0);
  // The reply event and then the subscription go out in the order the callback issued them.
  EXPECT_EQ(packets[before].record.Key1, 1001);
  EXPECT_EQ(packets[before + 1].kind, eventlink::pkEvSubscribe);
}

int g_stateCalls = 0;
void CountState() { ++g_stateCalls; }
void DisconnectFromCallback(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, double, double) {
  g_events.push_back({});
  DisconnectFromES_Ex();
}

TEST_F(ClientConnection, DisconnectInsideACallbackEndsTheDispatchAndLaterCallbacks) {
  ConnectAndAnnounce();
  g_stateCalls = 0;
  // Only counts state notifications; the test expects none for a disconnect the client made
  // itself.
  ESStateSubscribe(CountState, true);
  EvSubscribe(1, -1, -1, -1, -1, 1, DisconnectFromCallback, nullptr);
  // A second subscription made only of wildcards also matches, so without the early end it would
  // be called as well.
  EvSubscribe(-1, -1, -1, -1, -1, 2, DisconnectFromCallback, nullptr);
  // Watches the connection without keeping it alive, so the test can check it was freed.
  std::weak_ptr<eventlink::TTCPClientSocket> weak = Default();
  // Two matching subscriptions and a second event in the same read: only the first call runs.
  peer_.Send(EventsBytes({1, 1}));
  ASSERT_TRUE(PumpUntil([] { return !g_events.empty(); }));
  PumpFor(50);
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_FALSE(ESClientConnected());
  EXPECT_EQ(g_stateCalls, 0);
  // Freed once the dispatch had returned.
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(PumpUntil([&] { return !peer_.Connected(); }));
}

TEST_F(ClientConnection, PartlySentPacketGoesOutWholeAfterTheReconnectAnnounce) {
  ConnectAndAnnounce();
  peer_.SetReading(false);
  // Kept so the connection's state can still be read after the peer hangs up.
  auto connection = Default();
  // Fill the socket until the client has to keep bytes back; the kernel took part of a packet.
  int sent = FillUntilAPacketIsCut(peer_, 0);
  // Ten more events queue behind the cut packet.
  for (int i = 0; i < 10; ++i) SendEventToES_Ex(1, sent++, 0, 5, 0, 0, "fill", kJanuary, kJanuary);
  ASSERT_TRUE(connection->PacketPartlySent()) << "no packet was cut: the resend would go untested";
  // What the peer got before hanging up, then the second connection's whole stream.
  peer_.SetReading(true);
  // The peer takes what the kernel holds, including the first part of the cut packet, before
  // closing.
  peer_.Drain();
  peer_.CloseCurrent();
  // Done when the second connection is up and everything pending has been written.
  ASSERT_TRUE(PumpUntil([&] { return peer_.Connections() == 2 && Default()->PendingLength() == 0; }, 10000));
  PumpFor(50);
  peer_.Drain();

  std::vector<int32_t> keys;
  // The first stream ends with the cut packet's fragment, which SplitPackets does not count as a
  // packet.
  for (auto& p : PacketsOf(peer_, 0))
    if (p.kind == 5) keys.push_back(p.record.Key1);
  size_t errors = 0;
  auto second = SplitPackets(peer_.Received(1), &errors);
  EXPECT_EQ(errors, 0u) << "the second stream must start and stay on packet boundaries";
  ASSERT_GE(second.size(), 4u);
  // The new stream starts with the hello, not with the rest of the cut packet. The whole packet is
  // sent again after the announce.
  EXPECT_EQ(second[0].kind, 1);
  for (auto& p : second)
    if (p.kind == 5) keys.push_back(p.record.Key1);
  ASSERT_EQ(keys.size(), static_cast<size_t>(sent));
  // Across both streams, every key arrives exactly once and in order.
  for (int i = 0; i < sent; ++i) ASSERT_EQ(keys[i], i);
}

// A server that stops reads what its clients have sent and closes. Events the client still
// holds gathered at that moment must not go into the closed socket, also when the server's last
// packet to the client waits unread ahead of its close; and that packet is still delivered.
TEST_F(ClientConnection, GatheredEventsWaitForTheNextConnectionWhenThePeerClosesBehindUnreadBytes) {
  ConnectAndAnnounce();
  // Catches the peer's last packet, which is keyed 77.
  EvSubscribe(77, -1, -1, -1, -1, 1, RecordEvent, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 6); }));
  auto connection = Default();
  // Events close together are gathered: send until the client holds some back from the kernel.
  constexpr int kMostEvents = 100000;
  constexpr int kTail = 5;
  int sent = 0;
  // Sends until the client holds some events back instead of passing them to the kernel.
  while (connection->PendingLength() == 0 && sent < kMostEvents)
    ASSERT_EQ(SendEventToES_Ex(1, sent++, 0, 5, 0, 0, "gathered", kJanuary, kJanuary), 0);
  for (int i = 0; i < kTail; ++i)
    ASSERT_EQ(SendEventToES_Ex(1, sent++, 0, 5, 0, 0, "gathered", kJanuary, kJanuary), 0);
  ASSERT_GT(connection->PendingLength(), 0) << "nothing was held back: the case would go untested";
  // The socket can still take bytes, so the events are held back because they were gathered, not
  // because the kernel is full.
  ASSERT_FALSE(connection->WaitingForSocket());
  // The peer takes everything that reached it (an orderly close, no reset), sends a last
  // packet and closes; the client has read neither yet.
  peer_.Drain();
  peer_.Send(EventsBytes({77}));
  peer_.CloseCurrent();

  // All held-back events must leave on the second connection.
  ASSERT_TRUE(PumpUntil([&] { return peer_.Connections() == 2 && connection->PendingLength() == 0; }, 10000));
  PumpFor(50);
  peer_.Drain();
  std::vector<int32_t> keys;
  for (size_t c = 0; c < 2; ++c)
    for (auto& p : PacketsOf(peer_, c))
      if (p.kind == 5) keys.push_back(p.record.Key1);
  // Each key appears exactly once over both connections, in order.
  ASSERT_EQ(keys.size(), static_cast<size_t>(sent)) << "events went into the closed socket or twice";
  for (int i = 0; i < sent; ++i) ASSERT_EQ(keys[i], i);
  // The peer's last packet was still read and dispatched once, despite the close behind it.
  ASSERT_EQ(g_events.size(), 1u);
  EXPECT_EQ(g_events[0].key1, 77);
}

TEST_F(ClientConnection, AConnectionToItselfIsClosedAndRetried) {
  int freePort;
  {
    ScriptedPeer gone;
    freePort = gone.Port();
  }
  FreshPool(freePort);
  g_stateCalls = 0;
  ConnectToES_Ex("self");
  ESStateSubscribe(CountState, true);
  // Sets the client's local port to the port it connects to. On loopback, TCP then connects the
  // socket to itself.
  Default()->SetLocalPortForTests(static_cast<uint16_t>(freePort));
  // At least two state notifications within three seconds: the client noticed the self-connection,
  // closed it and tried again.
  ASSERT_TRUE(PumpUntil([] { return g_stateCalls >= 2; }, 3000));
  EXPECT_FALSE(ESClientConnected());
  // Nothing of the self-connection's announce is left waiting.
  EXPECT_EQ(Default()->PendingLength(), 0);
}

TEST_F(ClientConnection, APeerThatHangsUpAtOnceGivesStateNotificationsEachCycle) {
  ConnectAndAnnounce();
  g_stateCalls = 0;
  ESStateSubscribe(CountState, true);
  // From now on the peer closes every connection it accepts at once.
  peer_.SetAcceptClose(true);
  peer_.CloseCurrent();
  // At least four connections in three seconds, so the client keeps retrying.
  ASSERT_TRUE(PumpUntil([&] { return peer_.Connections() >= 4; }, 3000));
  PumpFor(30);
  // At least one state notification per connection cycle.
  EXPECT_GE(g_stateCalls, 4);
}

}  // namespace
