// Feeds bytes to the event server as one client's stream, with a second client that subscribes
// to every event and watches every data item, so that whatever the sender's bytes become is
// handled, logged and routed. Twice per input: once on the fast event path (no log) and once
// with the JSON log, which decodes every packet in general. The subscriber must only ever get
// packets that decode again.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "es_server.h"
#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"
#include "platform/message_queue.h"

namespace {

using eventlink::Variant;

class Harness {
 public:
  explicit Harness(esserver::LogMode mode) {
    esserver::ServerOptions options;
    options.log = mode;
    options.logStream = mode == esserver::LogMode::None ? nullptr : std::fopen("/dev/null", "w");
    options.noticeStream = nullptr;
    server_ = std::make_unique<esserver::TEsServer>(options);
    Subscribe();
  }

  void Feed(const uint8_t* data, size_t size) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) __builtin_trap();
    const int sender = server_->AdoptClient(pair[0]);
    // In slices, so that packets cut across reads are put together again.
    for (size_t at = 0; at < size;) {
      const size_t slice = std::min<size_t>(size - at, 1 + data[at] % 97);
      if (!server_->Receive(sender, data + at, slice)) break;
      at += slice;
      DrainSubscriber();
    }
    DrainSubscriber();
    close(pair[1]);
    server_->DropAll();  // the next input starts on fresh connections
    Subscribe();
  }

 private:
  void Subscribe() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) __builtin_trap();
    if (subscriberEnd_ >= 0) close(subscriberEnd_);
    subscriberEnd_ = pair[1];
    extractor_ = eventlink::TEvPacketExtractor();
    subscriber_ = server_->AdoptClient(pair[0]);
    const auto subscribe = eventlink::BuildValuePacket(
        eventlink::MakeEvSubscribePacket(eventlink::pkEvSubscribe, {-1, -1, -1, -1, -1}, 1));
    const auto monitor = eventlink::BuildValuePacket(eventlink::MakeBarePacket(eventlink::pkMonitorOn));
    server_->Receive(subscriber_, subscribe.Data(), subscribe.Length());
    server_->Receive(subscriber_, monitor.Data(), monitor.Length());
    DrainSubscriber();
  }

  void DrainSubscriber() {
    uint8_t buf[65536];
    ssize_t n;
    while ((n = recv(subscriberEnd_, buf, sizeof buf, MSG_DONTWAIT)) > 0) extractor_.Append(buf, static_cast<size_t>(n));
    while (extractor_.NextPacket()) {
      // The server writes value packets only, each of a kind a client knows.
      if (extractor_.LastKind() != eventlink::pfValue) __builtin_trap();
      const Variant packet = eventlink::DecodeValuePayload(extractor_.PacketBuffer());
      const auto kind = eventlink::ReceivedPacketKind(packet);
      if (!kind || (*kind != eventlink::pkServerInfo && *kind != eventlink::pkEvents && *kind != eventlink::pkData))
        __builtin_trap();
    }
  }

  std::unique_ptr<esserver::TEsServer> server_;
  int subscriber_ = 0;
  int subscriberEnd_ = -1;
  eventlink::TEvPacketExtractor extractor_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::MessageQueue::ForCurrentThread();
  static Harness fast(esserver::LogMode::None);
  static Harness logged(esserver::LogMode::Json);
  fast.Feed(data, size);
  logged.Feed(data, size);
  return 0;
}
