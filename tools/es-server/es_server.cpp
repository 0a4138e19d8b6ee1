/*
 * Accepts event clients and echo peers on one message queue and moves their bytes: OnClientIo
 * reads a chunk, TakeIn cuts packets from it, HandlePacket handles them, and FlushPending sends
 * the gathered output. Clients that break a limit are only marked by DropClient and closed later
 * by CloseDropped, so no Client is destroyed while a caller still holds a reference to it. When
 * accept runs short of descriptors or memory, both listeners are muted and a timer made at Start
 * wakes them again. Counters are atomics written on the server's thread and read by Stats from any
 * thread.
 */
#include "es_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "eventlink/wire/packets.h"
#include "server_client.h"

namespace esserver {

using eventlink::Variant;

namespace {

// Returns a listening non-blocking IPv4 socket, or -1 with `error` set; every failure path closes
// the socket. getsockname reports the port actually bound, so asking for port 0 puts the kernel's
// choice in boundPort.
int Listen(const std::string& address, int port, int& boundPort, std::string& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    error = "bad bind address " + address;
    close(fd);
    return -1;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 128) != 0) {
    error = "port " + std::to_string(port) + ": " + std::strerror(errno);
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  boundPort = ntohs(addr.sin_port);
  return fd;
}

void Bump(std::atomic<uint64_t>& counter, uint64_t by = 1) { counter.fetch_add(by, std::memory_order_relaxed); }

// Errors after which another accept at once would fail the same way.
// The backoff timer's period while nothing is paused: it then fires only to find nothing to do.
constexpr uint32_t kBackoffIdleMs = 24u * 3600u * 1000u;

bool IsResourceShortage(int error) {
  return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

TEsServer::TEsServer(ServerOptions options)
    : options_(std::move(options)), queue_(platform::MessageQueue::SharedForCurrentThread()) {}

TEsServer::~TEsServer() { Stop(); }

// The event port is opened first; if the echo port then fails, Stop releases the event listener
// and the timer, so nothing is left half open.
bool TEsServer::Start(std::string& error) {
  listenFd_ = Listen(options_.bindAddress, options_.port, port_, error);
  if (listenFd_ < 0) return false;
  listenWatch_ = queue_->Watch(listenFd_, platform::MessageQueue::kReadable, [this](uint32_t) { OnAccept(); });
  // Made now and kept idle: at the descriptor limit, when it is needed, none could be made.
  acceptBackoff_ = queue_->SetTimer(kBackoffIdleMs, [this] { ResumeAccepting(); });
  if (options_.protocolPort >= 0) {
    echoFd_ = Listen(options_.bindAddress, options_.protocolPort, protocolPort_, error);
    if (echoFd_ < 0) {
      Stop();
      return false;
    }
    echoWatch_ = queue_->Watch(echoFd_, platform::MessageQueue::kReadable, [this](uint32_t) { OnAcceptEcho(); });
  }
  return true;
}

void TEsServer::Stop() {
  // A stop takes in what the clients have already written; DropAll alone is the abrupt cut.
  std::vector<int> ids;
  for (auto& [id, client] : clients_) ids.push_back(id);
  // Ids are copied first because OnClientIo can close a client and erase it from clients_ while a
  // loop over the map would still be running.
  for (int id : ids) OnClientIo(id, platform::MessageQueue::kReadable);
  DropAll();
  for (auto& [id, peer] : echoPeers_) {
    queue_->Unwatch(peer->watch);
    close(peer->fd);
  }
  echoPeers_.clear();
  // The timer and watches go before the descriptors close, and each handle is zeroed so a later
  // Stop or the destructor skips it.
  if (acceptBackoff_) queue_->KillTimer(acceptBackoff_);
  acceptBackoff_ = 0;
  if (listenWatch_) queue_->Unwatch(listenWatch_);
  if (echoWatch_) queue_->Unwatch(echoWatch_);
  listenWatch_ = echoWatch_ = 0;
  if (listenFd_ >= 0) close(listenFd_);
  if (echoFd_ >= 0) close(echoFd_);
  listenFd_ = echoFd_ = -1;
}

void TEsServer::DropAll() {
  std::vector<int> ids;
  for (auto& [id, client] : clients_) ids.push_back(id);
  for (int id : ids) CloseClient(id);
  // Every id queued for closing was already closed by the loop above, so the list is emptied
  // rather than processed.
  dropped_.clear();
}

ServerStats TEsServer::Stats() const {
  ServerStats stats;
  stats.packets = stats_.packets.load(std::memory_order_relaxed);
  stats.events = stats_.events.load(std::memory_order_relaxed);
  stats.data = stats_.data.load(std::memory_order_relaxed);
  stats.clientsAccepted = stats_.clientsAccepted.load(std::memory_order_relaxed);
  stats.clientsConnected = stats_.clientsConnected.load(std::memory_order_relaxed);
  stats.clientsDropped = stats_.clientsDropped.load(std::memory_order_relaxed);
  stats.clientsRefused = stats_.clientsRefused.load(std::memory_order_relaxed);
  stats.notRouted = stats_.notRouted.load(std::memory_order_relaxed);
  stats.unfinishedBytes = stats_.unfinishedBytes.load(std::memory_order_relaxed);
  return stats;
}

size_t TEsServer::ClientBufferBytes() const {
  size_t bytes = 0;
  // Counts capacities, not lengths, so memory reserved by grown buffers shows even when they hold
  // nothing.
  for (const auto& [id, client] : clients_) bytes += client->extractor.PacketBuffer().Capacity() + client->out.Capacity();
  return bytes;
}

void TEsServer::OnAccept() {
  for (;;) {
    // Loops until accept fails, taking every connection the kernel has queued in one wake-up;
    // EAGAIN ends the loop normally.
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // The watch is level-triggered: a shortage left standing would wake it again at once.
      if (IsResourceShortage(errno)) PauseAccepting(errno);
      return;
    }
    acceptFailureLogged_ = false;
    if (rejectClients_) {
      close(fd);
      continue;
    }
    if (clients_.size() >= options_.limits.maxClients) {
      close(fd);
      Bump(stats_.clientsRefused);
      // One line when the server fills up; the count follows when it has room again.
      if (refusedWhileFull_++ == 0)
        Notice("client refused: " + std::to_string(clients_.size()) + " connections, the limit; further refusals are counted");
      continue;
    }
    AdoptClient(fd);
  }
}

void TEsServer::PauseAccepting(int error) {
  if (acceptPaused_) return;
  if (!acceptFailureLogged_) {
    Notice(std::string("accept failed: ") + std::strerror(error) + "; listening paused for " +
           std::to_string(options_.limits.acceptBackoffMs) + " ms at a time until it succeeds");
    acceptFailureLogged_ = true;
  }
  acceptPaused_ = true;
  if (listenWatch_) queue_->ModifyWatch(listenWatch_, 0);
  if (echoWatch_) queue_->ModifyWatch(echoWatch_, 0);
  // Without the timer (it could not be made), the next client to leave resumes listening.
  if (acceptBackoff_) queue_->ResetTimer(acceptBackoff_, options_.limits.acceptBackoffMs);
}

void TEsServer::ResumeAccepting() {
  // The timer is set back to its idle period on every call, the idle firing included, so after a
  // pause it does not keep firing every backoff period.
  if (acceptBackoff_) queue_->ResetTimer(acceptBackoff_, kBackoffIdleMs);
  if (!acceptPaused_) return;
  acceptPaused_ = false;
  if (listenWatch_) queue_->ModifyWatch(listenWatch_, platform::MessageQueue::kReadable);
  if (echoWatch_) queue_->ModifyWatch(echoWatch_, platform::MessageQueue::kReadable);
}

int TEsServer::AdoptClient(int fd) {
  const int one = 1;
  // Disables Nagle's algorithm so small event packets go out without delay; the result is not
  // checked.
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto client = std::make_unique<Client>();
  client->id = nextId_++;
  client->fd = fd;
  const int id = client->id;
  client->watch = queue_->Watch(fd, platform::MessageQueue::kReadable, [this, id](uint32_t ev) { OnClientIo(id, ev); });
  Client& ref = *client;
  clients_.emplace(id, std::move(client));
  Bump(stats_.clientsAccepted);
  stats_.clientsConnected = clients_.size();
  SendTo(ref, Variant::ArrayOf({Variant::Integer(eventlink::pkServerInfo), Variant::Boolean(options_.valueEvents)}));
  FlushPending();
  // Any client dropped while output was flushed is closed before returning, so the returned id can
  // already be gone, which Receive then reports as false.
  CloseDropped();
  return id;
}

void TEsServer::CloseClient(int id) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  // Keeps unfinishedBytes_ equal to the sum of the connected clients' unfinished counts; an
  // unknown id returned above, so closing an id twice costs nothing.
  unfinishedBytes_ -= it->second->unfinished;
  stats_.unfinishedBytes = unfinishedBytes_;
  queue_->Unwatch(it->second->watch);
  close(it->second->fd);
  clients_.erase(it);
  stats_.clientsConnected = clients_.size();
  if (clients_.size() < options_.limits.maxClients && refusedWhileFull_ > 0) {
    Notice(std::to_string(refusedWhileFull_) + " connection(s) refused while the server was full");
    refusedWhileFull_ = 0;
  }
  if (acceptPaused_) ResumeAccepting();  // a descriptor was just freed
}

void TEsServer::DropClient(Client& client, const std::string& reason) {
  // The flag makes dropping idempotent, so clientsDropped and the notice happen once per client.
  // Closing waits for CloseDropped, so the Client reference held by TakeIn and OnClientIo stays
  // valid.
  if (client.dropped) return;
  client.dropped = true;
  Bump(stats_.clientsDropped);
  Notice("client " + std::to_string(client.id) + (client.name.empty() ? "" : " (" + client.name + ")") +
         " dropped: " + reason);
  dropped_.push_back(client.id);
}

void TEsServer::CloseDropped() {
  while (!dropped_.empty()) {
    const int id = dropped_.back();
    dropped_.pop_back();
    CloseClient(id);
  }
}

void TEsServer::OnClientIo(int id, uint32_t events) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return;
  Client& client = *it->second;
  if (events & platform::MessageQueue::kWritable) FlushClient(client);
  if (!(events & (platform::MessageQueue::kReadable | platform::MessageQueue::kHangup | platform::MessageQueue::kError)))
    return;
  // With 64 rounds of 64 KiB, one wake-up reads at most 4 MiB from a client; the rest waits for
  // the next level-triggered wake-up.
  uint8_t buf[65536];
  bool closed = false;
  // A bounded number of reads per wake-up, so that one busy client cannot starve the others.
  for (int rounds = 0; rounds < 64; ++rounds) {
    const ssize_t n = recv(client.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      const bool kept = TakeIn(client, buf, static_cast<size_t>(n));
      FlushPending();  // what this chunk routed, one send per client
      // A client that is being dropped is not read further; its unread bytes go with the socket.
      if (!kept) break;
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) closed = true;
    break;
  }
  // Read before CloseDropped, which may destroy the Client that `client` refers to; a dropped
  // client was closed there, so it is not closed a second time.
  const bool gone = client.dropped;
  CloseDropped();
  if (closed && !gone) CloseClient(id);
}

bool TEsServer::Receive(int id, const void* bytes, size_t count) {
  auto it = clients_.find(id);
  if (it == clients_.end()) return false;
  const bool kept = TakeIn(*it->second, bytes, count);
  FlushPending();
  CloseDropped();
  return kept && clients_.count(id) != 0;
}

// Cuts packets out of one chunk as it arrives and handles them, then checks what the client's
// unfinished packet costs. False when the client is being dropped.
bool TEsServer::TakeIn(Client& client, const void* bytes, size_t count) {
  if (client.dropped) return false;
  client.extractor.Append(bytes, count);
  while (client.extractor.NextPacket()) {
    HandlePacket(client, client.extractor);
    if (client.dropped) return false;
  }
  // Bytes held are the extractor's unread input plus, only while it is inside a packet, the
  // partial packet it has gathered.
  const bool inPacket = client.extractor.State() != eventlink::ExtractorState::Searching;
  const size_t held = client.extractor.PendingInput() + (inPacket ? client.extractor.PacketBuffer().Length() : 0);
  // The total swaps this client's old share for the new one: total 100, old share 30 and 50 held
  // give 120.
  unfinishedBytes_ = unfinishedBytes_ - client.unfinished + held;
  client.unfinished = held;
  stats_.unfinishedBytes = unfinishedBytes_;
  // Only when nothing is held can the extractor be rebuilt without losing input; above
  // kKeptBufferBytes of capacity its memory is given back.
  if (held == 0 && client.extractor.PacketBuffer().Capacity() > kKeptBufferBytes)
    client.extractor = eventlink::TEvPacketExtractor();  // holds nothing but its grown buffers
  // Checked only while this client holds bytes, so an idle client is never dropped for the others'
  // backlog; the dropped client's share leaves the total in CloseClient.
  if (held > 0 && unfinishedBytes_ > options_.limits.maxUnfinishedBytes) {
    DropClient(client, "its unfinished packet would bring the bytes held for unfinished packets to " +
                           std::to_string(unfinishedBytes_) + " (limit " +
                           std::to_string(options_.limits.maxUnfinishedBytes) + ")");
    return false;
  }
  return true;
}

void TEsServer::Notice(const std::string& line) {
  // Flushed at once so lines show promptly; the hook still runs when the stream is null.
  if (options_.noticeStream) {
    std::fprintf(options_.noticeStream, "es-server: %s\n", line.c_str());
    std::fflush(options_.noticeStream);
  }
  if (noticeHook_) noticeHook_(line);
}

void TEsServer::Log(const LoggedPacket& packet) {
  if (options_.log == LogMode::None || !options_.logStream) return;
  std::fputs(FormatPacketLine(packet, options_.log).c_str(), options_.logStream);
  std::fflush(options_.logStream);
}

}  // namespace esserver
