// The remote-protocol port: frames go back as they came, so the answer carries the request's id.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "server_client.h"

namespace esserver {

// Accepts until the kernel has no pending connection left; a hard accept error mutes both
// listeners through PauseAccepting. Ids come from the same counter as clients, so ids never
// collide across the two maps.
void TEsServer::OnAcceptEcho() {
  for (;;) {
    const int fd = accept4(echoFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) PauseAccepting(errno);
      return;
    }
    if (echoPeers_.size() >= options_.limits.maxClients) {
      close(fd);
      continue;
    }
    auto peer = std::make_unique<EchoPeer>();
    peer->fd = fd;
    const int id = nextId_++;
    // The callback looks the peer up by id, so a wake-up arriving after the peer was erased does
    // nothing.
    peer->watch = queue_->Watch(fd, platform::MessageQueue::kReadable, [this, id](uint32_t ev) { OnEchoIo(id, ev); });
    echoPeers_.emplace(id, std::move(peer));
  }
}

void TEsServer::OnEchoIo(int id, uint32_t) {
  auto it = echoPeers_.find(id);
  if (it == echoPeers_.end()) return;
  uint8_t buf[4096];
  const ssize_t n = recv(it->second->fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n > 0) {
    if (send(it->second->fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) >= 0) return;
  } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return;
  }
  // Reached on end of stream, on a hard receive error or when the send fails.
  queue_->Unwatch(it->second->watch);
  close(it->second->fd);
  echoPeers_.erase(it);
}

}  // namespace esserver
