// What crosses the C boundary of the client: times without a calendar form are refused in both
// framings instead of throwing, texts are cut by their wire length, and a connection keeps
// reconnecting when the descriptor limit is reached.
#include <sys/resource.h>

#include <cmath>
#include <limits>

#include "client_test_support.h"
#include "platform/datetime.h"
#include "test_support/no_new_descriptors.h"

using namespace clienttest;
using eventlink::Variant;

namespace {

// A valid time, paired with each bad one so that only one time argument of a call is at fault.
const double kJanuary = platform::EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);

// Checks Connections() first so that Received() is only asked about a connection the peer has
// already accepted; then needs at least `count` whole packets on that connection.
bool HasPackets(const ScriptedPeer& peer, size_t connection, size_t count) {
  return peer.Connections() > connection && SplitPackets(peer.Received(connection)).size() >= count;
}

// Reset in SetUp so that UseValueEvents can wait for exactly one server-info callback in each
// test.
int g_serverInfoCalls = 0;
void CountServerInfo(void*, const ESVariant*) { ++g_serverInfoCalls; }

class ClientBoundary : public ::testing::Test {
 protected:
  void SetUp() override {
    g_serverInfoCalls = 0;
    FreshPool(peer_.Port());
  }
  void TearDown() override { DisconnectFromES_Ex(); }
  void ConnectAndAnnounce(const char* name = "Client-B") {
    ASSERT_EQ(ConnectToES_Ex1(name, "user1"), 0);
    // Waits until five packets have reached the first connection before the test sends anything of
    // its own.
    ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, 0, 5); }));
  }
  // Switches the connection to value packets for events, as a server announcing it does.
  void UseValueEvents() {
    ServerInfoSubscribe(CountServerInfo, nullptr);
    // [17, true]: element 1 converts to true, which ServerAcceptsValueEvents takes as the server
    // accepting events in value packets.
    peer_.Send(ValueBytes(Variant::ArrayOf({Variant::Integer(17), Variant::Boolean(true)})));
    ASSERT_TRUE(PumpUntil([] { return g_serverInfoCalls == 1; }));
  }
  ScriptedPeer peer_;
};

struct BadTime {
  const char* what;
  double value;
};

// Each value has no calendar form: NaN, infinity, or a day count outside years 1 to 9999.
const BadTime kBadTimes[] = {
    {"NaN", std::numeric_limits<double>::quiet_NaN()},
    {"infinity", std::numeric_limits<double>::infinity()},
    {"before year 1", -800000.0},
    {"after year 9999", 1e300},
};

TEST_F(ClientBoundary, TimesWithoutCalendarFormAreRefusedInBothFramingsAndNothingIsSent) {
  ConnectAndAnnounce();
  // Text mode runs first because the switch to value events is not undone. `before` marks the
  // packets already received, so only later ones are checked.
  for (bool valueEvents : {false, true}) {
    if (valueEvents) UseValueEvents();
    const size_t before = SplitPackets(peer_.Received(0)).size();
    for (const auto& bad : kBadTimes) {
      SCOPED_TRACE(std::string(bad.what) + (valueEvents ? " in value mode" : " in text mode"));
      EXPECT_EQ(SendEventToES_Ex(1, 7, 0, 5, 0, 0, "bad", bad.value, kJanuary), ES_EVENT_BAD_TIME);
      EXPECT_EQ(SendEventToES_Ex(1, 7, 0, 5, 0, 0, "bad", kJanuary, bad.value), ES_EVENT_BAD_TIME);
      // The data export has no answer; it must neither throw nor lose the connection.
      SendDataToEs_Ex(1, 1, 2, 3, 4, bad.value, kJanuary, 1.0, 2.0);
    }
    // The good event, with Key1 8, is sent last. Waiting until it is the last packet received
    // means the refused calls had their chance to send something first.
    ASSERT_EQ(SendEventToES_Ex(1, 8, 0, 5, 0, 0, "good", kJanuary, kJanuary), ES_EVENT_QUEUED);
    ASSERT_TRUE(PumpUntil([&] {
      auto packets = SplitPackets(peer_.Received(0));
      // The last packet may be a text record or a value packet. Data packets parse to no events,
      // so only the event ends the wait.
      return packets.size() > before && (packets.back().text ? packets.back().record.Key1 == 8
                                                             : !eventlink::ParseEventsPacket(packets.back().value).empty());
    }));
    auto packets = SplitPackets(peer_.Received(0));
    ASSERT_EQ(peer_.Connections(), 1u);
    // Only the data records and the good event came after the refused ones.
    size_t events = 0;
    // Text packets here can only be events. A value packet counts only when it parses to events,
    // so the data packets are passed over.
    for (size_t i = before; i < packets.size(); ++i) {
      if (packets[i].text) {
        EXPECT_EQ(packets[i].record.Key1, 8);
        ++events;
      } else if (auto parsed = eventlink::ParseEventsPacket(packets[i].value); !parsed.empty()) {
        EXPECT_EQ(parsed[0].Key1, 8);
        ++events;
      }
    }
    EXPECT_EQ(events, 1u);
  }
}

TEST(ClientExports, ExportsAnswerWithoutThrowingWhenThereIsNoConnection) {
  FreshPool();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // With no connection, the event export answers queued even for NaN times, and the data export
  // must not throw.
  EXPECT_EQ(SendEventToES_Ex(1, 0, 0, 0, 0, 0, "x", nan, nan), ES_EVENT_QUEUED);
  SendDataToEs_Ex(1, 0, 0, 0, 0, nan, nan, nan, nan);
  // Bounds at the bottom of the int32 range (two elements) must come back unchanged.
  ESVariant* array = ESVariantCreateArray(INT32_MIN, INT32_MIN + 1);
  ASSERT_NE(array, nullptr);
  int32_t low = 0, high = 0;
  EXPECT_EQ(ESVariantArrayBounds(array, &low, &high), 0);
  EXPECT_EQ(low, INT32_MIN);
  EXPECT_EQ(high, INT32_MIN + 1);
  ESVariantFree(array);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct NameCase {
  const char* what;
  std::string given;
  std::string expected;
};

TEST_F(ClientBoundary, ConnectionNameIsCutByItsWireLengthNeverInsideACharacter) {
  // "Ж" takes two UTF-8 bytes but one Windows-1251 byte. So 200 fit, and 300 are cut to 255. In
  // the third case, 254 'a' plus "Ж" fill 255 wire bytes, which drops the 'b'.
  const NameCase cases[] = {
      {"Cyrillic that fits 255 wire bytes", Repeat("Ж", 200), Repeat("Ж", 200)},
      {"Cyrillic longer than 255", Repeat("Ж", 300), Repeat("Ж", 255)},
      {"a two-byte character across byte 255", Repeat("a", 254) + "Жb", Repeat("a", 254) + "Ж"},
      {"ASCII longer than 255", Repeat("n", 300), Repeat("n", 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t connection = peer_.Connections();
    ASSERT_EQ(ConnectToES_Ex1(c.given.c_str(), "user1"), 0);
    ASSERT_TRUE(PumpUntil([&] { return HasPackets(peer_, connection, 2); }));
    auto packets = SplitPackets(peer_.Received(connection));
    // Packet 1 of each new connection is the identity packet; its element 1 is the name.
    ASSERT_EQ(packets[1].kind, eventlink::pkIdentity);
    EXPECT_EQ(packets[1].value.At(1).AsString(), c.expected);
    ASSERT_EQ(DisconnectFromES_Ex(), 0);
    // Waits for the peer to see the hang-up, so the next case's connection gets the next index.
    ASSERT_TRUE(PumpUntil([&] { return !peer_.Connected(); }));
  }
}

using test_support::NoNewDescriptors;

TEST_F(ClientBoundary, ConnectionReconnectsAfterTheDescriptorLimitWasReached) {
  ConnectAndAnnounce();
  {
    // While `limit` lives, no descriptor can be opened, so reconnect attempts fail. Leaving the
    // scope frees them, and connection 1 must then reach five packets.
    NoNewDescriptors limit;
    ASSERT_TRUE(limit.Active());
    peer_.CloseCurrent();
    // The client sees the hang-up and tries again while no descriptor can be had.
    PumpFor(400);
    EXPECT_FALSE(ESClientConnected());
  }
  EXPECT_TRUE(PumpUntil([&] { return HasPackets(peer_, 1, 5); })) << "no reconnect after descriptors were free again";
}

}  // namespace
