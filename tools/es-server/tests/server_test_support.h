#pragma once
// A server on the test thread's queue and loopback peers that talk to it byte by byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "es_server.h"
#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"
#include "platform/message_queue.h"
#include "test_support/pump.h"

namespace estest {

using test_support::PumpFor;
using test_support::PumpUntil;

inline std::string ValueBytes(const eventlink::Variant& v) { return std::string(eventlink::BuildValuePacket(v).View()); }

// One client connection on loopback; it reads only when asked to.
class Peer {
 public:
  explicit Peer(int port, int receiveBuffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Peer() {
    if (fd_ >= 0) close(fd_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool Connected() const { return connected_; }
  // Sends all of `bytes`, pumping the server between the pieces the socket takes.
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    for (int tries = 0; sent < bytes.size() && tries < 20000; ++tries) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
      else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      else PumpFor(1);
    }
    return sent == bytes.size();
  }
  // Reads what has arrived; false once the server closed the connection.
  bool ReadAvailable() {
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        extractor_.Append(buf, static_cast<size_t>(n));
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
      break;
    }
    while (extractor_.NextPacket())
      if (extractor_.LastKind() == eventlink::pfValue) values_.push_back(eventlink::DecodeValuePayload(extractor_.PacketBuffer()));
    return !closed_;
  }
  // Pumps the server until a value packet of `kind` has arrived; answers it.
  std::optional<eventlink::Variant> WaitFor(int32_t kind, int timeoutMs = 3000) {
    std::optional<eventlink::Variant> found;
    PumpUntil([&] {
      ReadAvailable();
      for (size_t i = 0; i < values_.size(); ++i) {
        if (eventlink::ReceivedPacketKind(values_[i]) == kind) {
          found = values_[i];
          values_.erase(values_.begin() + static_cast<ptrdiff_t>(i));
          return true;
        }
      }
      return closed_;
    }, timeoutMs);
    return found;
  }
  bool ClosedByServer(int timeoutMs = 3000) {
    PumpUntil([&] { return !ReadAvailable(); }, timeoutMs);
    return closed_;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  eventlink::TEvPacketExtractor extractor_;
  std::vector<eventlink::Variant> values_;
};

// Subscribes `peer` to every event and turns the monitor on (which delivers every data item).
inline void SubscribeToEverything(Peer& peer) {
  ASSERT_TRUE(peer.Send(ValueBytes(eventlink::MakeEvSubscribePacket(eventlink::pkEvSubscribe, {-1, -1, -1, -1, -1}, 1)) +
                        ValueBytes(eventlink::MakeBarePacket(eventlink::pkMonitorOn))));
}

}  // namespace estest
