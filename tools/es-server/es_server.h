#pragma once
// A small event server on the client's own codec: accepts many clients, tells each whether it
// takes value events, keeps each client's event and data subscriptions and monitor state, and
// routes every event and data item to the clients whose subscriptions match. A second port
// echoes remote-protocol frames. Runs on the message queue of the thread that starts it.
//
// No client can stop it or take it over: damaged or strange packets are ignored, events whose
// time cannot be sent on are not routed, and ServerLimits bounds what a client may hold
// (undelivered output, unfinished packets, connections). Each refusal is said on the notice
// stream (standard error by default).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eventlink/wire/dyn_array_stream.h"
#include "eventlink/filters/ev_filters.h"
#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/event_records.h"
#include "eventlink/wire/variant.h"
#include "packet_log.h"
#include "platform/message_queue.h"
#include "server_limits.h"

namespace esserver {

struct ServerOptions {
  std::string bindAddress = "127.0.0.1";
  int port = 2024;           // 0: any free port (see Port())
  int protocolPort = 10100;  // -1: no remote-protocol port; 0: any free port
  bool valueEvents = true;   // what ServerInfo tells the clients
  LogMode log = LogMode::None;
  FILE* logStream = stdout;
  FILE* noticeStream = stderr;  // refusals and drops; nullptr: none
  ServerLimits limits;
};

struct ServerStats {
  uint64_t packets = 0;
  uint64_t events = 0;  // events received, both framings
  uint64_t data = 0;
  uint64_t clientsAccepted = 0;
  size_t clientsConnected = 0;
  uint64_t clientsDropped = 0;   // dropped for a limit
  uint64_t clientsRefused = 0;   // closed at once: too many connections
  uint64_t notRouted = 0;        // events and data that could not be sent on
  size_t unfinishedBytes = 0;    // held for packets still arriving
};

class TEsServer {
 public:
  explicit TEsServer(ServerOptions options);
  ~TEsServer();

  // Opens the listening sockets on the calling thread's queue. False (with `error`) on failure.
  bool Start(std::string& error);
  // Reads what the clients have already sent, then closes everything.
  void Stop();
  // Closes every client connection; the ports keep listening.
  void DropAll();

  // Takes a connected stream socket as a client (the listener does this for each accept; the
  // fuzz target and tests hand in socket pairs). Answers the client's id; the socket is then
  // the server's.
  int AdoptClient(int fd);
  // Handles `count` bytes as if client `id` had sent them. False once the client is gone.
  bool Receive(int id, const void* bytes, size_t count);

  int Port() const { return port_; }
  int ProtocolPort() const { return protocolPort_; }
  ServerStats Stats() const;
  // Buffer memory held for the connected clients' packets, in and out (server's thread only).
  size_t ClientBufferBytes() const;
  // Called for every packet received (on the server's thread).
  void SetPacketHook(std::function<void(const LoggedPacket&)> hook) { hook_ = std::move(hook); }
  // Called with every notice line (refusals, drops), as well as writing it to noticeStream.
  void SetNoticeHook(std::function<void(const std::string&)> hook) { noticeHook_ = std::move(hook); }
  // Sends a value packet to every client (tests, demos).
  void Broadcast(const eventlink::Variant& packet);
  void SetValueEvents(bool on) { options_.valueEvents = on; }
  // Closes the clients' connections as soon as they connect (fault tests).
  void SetRejectClients(bool on) { rejectClients_ = on; }

 private:
  struct Client;
  struct EchoPeer;

  void OnAccept();
  void PauseAccepting(int error);
  void ResumeAccepting();
  void OnAcceptEcho();
  void OnClientIo(int id, uint32_t events);
  void OnEchoIo(int id, uint32_t events);
  void CloseClient(int id);
  // Marks a client for closing once the packet in hand is handled, and says why.
  void DropClient(Client& client, const std::string& reason);
  void CloseDropped();
  bool TakeIn(Client& client, const void* bytes, size_t count);
  // The packet the extractor has just completed; event packets are read where they lie.
  void HandlePacket(Client& client, const eventlink::TEvPacketExtractor& extractor);
  void HandleValue(Client& client, const eventlink::Variant& packet, int32_t kind);
  void RouteEvent(int from, const eventlink::TEvRecord& event);
  void RouteData(int from, const eventlink::TDataRecord& data);
  void SendTo(Client& client, const eventlink::Variant& packet);
  void SendBytes(Client& client, const eventlink::TDynArrayStream& bytes);
  void FlushClient(Client& client);
  // Sends what SendBytes gathered for each client since the last call.
  void FlushPending();
  void Log(const LoggedPacket& packet);
  void Notice(const std::string& line);

  ServerOptions options_;
  std::shared_ptr<platform::MessageQueue> queue_;
  int listenFd_ = -1, echoFd_ = -1;
  platform::MessageQueue::WatchId listenWatch_ = 0, echoWatch_ = 0;
  platform::MessageQueue::TimerId acceptBackoff_ = 0;
  bool acceptPaused_ = false;
  bool acceptFailureLogged_ = false;  // one line per stretch of failures, not one per wake-up
  uint64_t refusedWhileFull_ = 0;     // refusals since the last time the server was not full
  int port_ = 0, protocolPort_ = 0;
  int nextId_ = 1;
  bool rejectClients_ = false;
  std::map<int, std::unique_ptr<Client>> clients_;
  std::vector<int> dropped_;
  size_t unfinishedBytes_ = 0;
  std::map<int, std::unique_ptr<EchoPeer>> echoPeers_;
  // Counted on the server's thread, read from any: plain atomic counters, no lock per packet.
  struct Counters {
    std::atomic<uint64_t> packets{0}, events{0}, data{0}, clientsAccepted{0}, clientsDropped{0},
        clientsRefused{0}, notRouted{0};
    std::atomic<size_t> clientsConnected{0}, unfinishedBytes{0};
  };
  Counters stats_;
  std::vector<eventlink::TEvRecord> events_;  // the events of the packet in hand
  eventlink::TDynArrayStream routed_;         // one routed packet, built once for all targets
  std::vector<int> targets_;                  // the clients an event goes to
  std::vector<eventlink::TEvFilterEntry> matches_;
  std::vector<int> pendingFlush_;  // clients with gathered bytes not yet offered to the kernel
  std::function<void(const LoggedPacket&)> hook_;
  std::function<void(const std::string&)> noticeHook_;
};

}  // namespace esserver
