// Packets a hostile or careless client may send: each one is handled or ignored, and the server
// goes on routing for everybody else.
#include <cmath>
#include <cstdio>
#include <limits>

#include "eventlink/wire/text_packet.h"
#include "server_test_support.h"

using namespace estest;
using eventlink::Variant;

namespace {

// The code of the one good event sent after each hostile packet. It must be the first event the
// subscriber receives.
constexpr int32_t kGoodEvCode = 42;

// Builds a value events packet whose single event carries the given first time; every other field
// is fixed.
Variant EventWithTime(double time1) {
  // Built by hand: the client's own builders refuse such times.
  Variant event = Variant::ArrayOf({Variant::Integer(7), Variant::Integer(1), Variant::Integer(2), Variant::Integer(3),
                                    Variant::Integer(4), Variant::Integer(5), Variant::Double(time1), Variant::Double(0),
                                    Variant::Double(0), Variant::String("t")});
  return Variant::ArrayOf({Variant::Integer(eventlink::pkEvents), Variant::ArrayOf({event})});
}

// Builds a data packet in the same way; its seventh element carries the time.
Variant DataWithTime(double time1) {
  Variant data = Variant::ArrayOf({Variant::Integer(0), Variant::Integer(0), Variant::Integer(1), Variant::Integer(2),
                                   Variant::Integer(3), Variant::Integer(4), Variant::Double(time1), Variant::Double(0),
                                   Variant::Double(1.5), Variant::Double(2.5), Variant::Integer(eventlink::kDataTag)});
  return Variant::ArrayOf({Variant::Integer(eventlink::pkData), data});
}

// Builds a text-framed event in which only the code and the first time are set.
std::string TextEventWithTime(double time1) {
  eventlink::TEvRecord event;
  event.EvCode = 7;
  event.Time1 = time1;
  return eventlink::BuildTextPacket(eventlink::MakeEventTextRecord(event));
}

// A key list whose bounds span `count` in 32-bit arithmetic but hold no elements.
Variant WrappedKeyList(int32_t kind, int32_t count) {
  const int32_t low = 0x7fffffff;
  // With count 6, 0x7fffffff + 5 - 2^32 gives -2147483644. High - low + 1 is then 6 in wrapping
  // 32-bit arithmetic but -4294967290 in 64 bits, and the array holds no elements.
  const int32_t high = static_cast<int32_t>(int64_t(low) + count - 1 - (int64_t(1) << 32));
  return Variant::ArrayOf({Variant::Integer(kind), Variant::Array(low, high)});
}

struct HostileCase {
  const char* name;
  std::string bytes;
};

std::vector<HostileCase> HostileCases() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  return {
      {"identity whose name is an array", ValueBytes(Variant::ArrayOf({Variant::Integer(eventlink::pkIdentity),
                                                                       Variant::ArrayOf({Variant::Integer(0)})}))},
      {"value event at 1e300", ValueBytes(EventWithTime(1e300))},
      {"value event at NaN", ValueBytes(EventWithTime(nan))},
      {"text event at 1e300", TextEventWithTime(1e300)},
      {"text event at NaN", TextEventWithTime(nan)},
      {"data item at 1e300", ValueBytes(DataWithTime(1e300))},
      {"data item at NaN", ValueBytes(DataWithTime(nan))},
      {"event subscription with wrapped bounds", ValueBytes(WrappedKeyList(eventlink::pkEvSubscribe, 6))},
      {"event unsubscription with wrapped bounds", ValueBytes(WrappedKeyList(eventlink::pkEvSubscribeDelOne, 6))},
      {"data subscription with wrapped bounds", ValueBytes(WrappedKeyList(eventlink::pkDataSubscribe, 5))},
      {"group deletion whose group is an array",
       ValueBytes(Variant::ArrayOf({Variant::Integer(eventlink::pkEvSubscribeDelGroup), Variant::Array(5, 4)}))},
  };
}

TEST(HostilePackets, NoPacketStopsTheServerOrReachesASubscriber) {
  // Each case runs under all three log modes. Logging moves a packet off the fast decode path, and
  // the Text and Json formatters then see the hostile values.
  for (const auto mode : {esserver::LogMode::None, esserver::LogMode::Text, esserver::LogMode::Json}) {
    for (const auto& c : HostileCases()) {
      SCOPED_TRACE(std::string(c.name) + ", log mode " + std::to_string(static_cast<int>(mode)));
      // A temporary file takes the log, so the formatters write real output for each case.
      FILE* log = std::tmpfile();
      esserver::ServerOptions options;
      options.port = 0;
      options.protocolPort = -1;
      options.log = mode;
      options.logStream = log;
      // A fresh server per case, so no earlier case can leave state behind.
      esserver::TEsServer server(options);
      std::string error;
      ASSERT_TRUE(server.Start(error)) << error;

      Peer subscriber(server.Port());
      ASSERT_TRUE(subscriber.WaitFor(eventlink::pkServerInfo));
      SubscribeToEverything(subscriber);
      // Waits until the subscriber's packets are counted, so its filters are in place before
      // anything is routed.
      ASSERT_TRUE(PumpUntil([&] { return server.Stats().packets >= 2; }));

      Peer attacker(server.Port());
      ASSERT_TRUE(attacker.WaitFor(eventlink::pkServerInfo));
      ASSERT_TRUE(attacker.Send(c.bytes));
      // The third counted packet is the hostile one, so it has been handled before the good event
      // is sent.
      ASSERT_TRUE(PumpUntil([&] { return server.Stats().packets >= 3; }));

      // The server still routes, and the first thing the subscriber gets is the good event.
      eventlink::TEvRecord good;
      good.EvCode = kGoodEvCode;
      ASSERT_TRUE(attacker.Send(ValueBytes(eventlink::MakeEventsPacket(good))));
      // Had the hostile packet been routed, it would arrive first and the EvCode check below would
      // fail.
      const auto routed = subscriber.WaitFor(eventlink::pkEvents);
      ASSERT_TRUE(routed);
      const auto events = eventlink::ParseEventsPacket(*routed);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].EvCode, kGoodEvCode);
      server.Stop();
      std::fclose(log);
    }
  }
}

}  // namespace
