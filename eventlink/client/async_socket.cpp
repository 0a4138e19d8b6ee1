#include "eventlink/client/async_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "client/resolver_threads.h"

namespace eventlink {

namespace {

sockaddr_in Ipv4Address(in_addr address, int32_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  out.sin_addr = address;
  return out;
}

}  // namespace

// One lookup, shared by the socket and the thread that resolves; the thread writes the answer
// before it posts the lookup back to the queue.
struct TAsyncSocket::Lookup {
  std::string name;
  bool found = false;
  in_addr address{};
};

TAsyncSocket::TAsyncSocket(std::shared_ptr<platform::MessageQueue> queue) : queue_(std::move(queue)) {}

TAsyncSocket::~TAsyncSocket() { Close(false); }

void TAsyncSocket::ReportDisconnectLater() {
  std::weak_ptr<uint64_t> alive = generation_;
  const uint64_t generation = *generation_;
  queue_->Post([this, alive, generation] {
    auto current = alive.lock();
    // Dropped when the socket was destroyed or reopened since.
    if (!current || *current != generation || fd_ >= 0) return;
    if (handlers_.onDisconnect) handlers_.onDisconnect();
  });
}

void TAsyncSocket::Open() {
  if (IsOpen()) return;
  ++*generation_;
  if (port_ <= 0 || port_ > 65535) {
    ReportDisconnectLater();
    return;
  }
  in_addr literal{};
  if (inet_pton(AF_INET, host_.c_str(), &literal) == 1) {
    ConnectTo(Ipv4Address(literal, port_));
    return;
  }
  StartLookup();
}

void TAsyncSocket::StartLookup() {
  auto lookup = std::make_shared<Lookup>();
  lookup->name = host_;
  std::weak_ptr<uint64_t> alive = generation_;
  auto queue = queue_;
  auto resolve = [this, alive, queue, lookup]() mutable {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(lookup->name.c_str(), nullptr, &hints, &list) == 0 && list && list->ai_addr) {
      lookup->address = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
      lookup->found = true;
    }
    if (list) freeaddrinfo(list);
    // Dropped by the queue when it has shut down; the socket checks that it still waits for
    // this very lookup.
    queue->Post([this, alive, lookup] {
      if (alive.lock()) FinishLookup(lookup);
    });
    // Released before leaving: after Leave as little as possible of this library runs here.
    queue.reset();
    lookup.reset();
    ResolverThreads().Leave();
  };
  ResolverThreads().Enter();
  try {
    std::thread(std::move(resolve)).detach();
  } catch (const std::system_error&) {
    // No thread to be had: this attempt fails and the reconnect cycle tries again.
    ResolverThreads().Leave();
    ReportDisconnectLater();
    return;
  }
  lookup_ = std::move(lookup);
}

void TAsyncSocket::FinishLookup(const std::shared_ptr<Lookup>& lookup) {
  // The owner frees this socket only on the queue's thread, so it is alive here; the lock keeps
  // the result from racing a close on another thread.
  std::unique_lock<TConnectionLock> hold;
  if (ownerLock_) hold = std::unique_lock(*ownerLock_);
  if (lookup_ != lookup) return;  // closed or reopened meanwhile
  lookup_.reset();
  if (!lookup->found) {
    ReportDisconnectLater();
    return;
  }
  ConnectTo(Ipv4Address(lookup->address, port_));
}

void TAsyncSocket::DropLookup() {
  // The resolving thread finishes on its own; its result is then ignored.
  lookup_.reset();
}

void TAsyncSocket::ConnectTo(const sockaddr_in& remote) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    ReportDisconnectLater();
    return;
  }
  const int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (localPort_ != 0) {
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort_);
    local.sin_addr = remote.sin_addr;
    bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
  }
  connecting_ = true;
  connected_ = false;
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS) {
    ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    ReportDisconnectLater();
    return;
  }
  // Completion (or an immediate success) is reported as writable, always from the queue.
  watch_ = queue_->Watch(fd_, platform::MessageQueue::kWritable, [this](uint32_t ev) { OnIo(ev); });
}

void TAsyncSocket::Close(bool report) {
  if (lookup_) {
    DropLookup();
    ++*generation_;
    if (report && handlers_.onDisconnect) handlers_.onDisconnect();
    return;
  }
  if (fd_ < 0) return;
  if (watch_) queue_->Unwatch(watch_);
  watch_ = 0;
  ::close(fd_);
  fd_ = -1;
  connecting_ = false;
  connected_ = false;
  wantWritable_ = false;
  ++*generation_;
  if (report && handlers_.onDisconnect) handlers_.onDisconnect();
}

bool TAsyncSocket::IsConnectedToItself() const {
  if (fd_ < 0) return false;
  sockaddr_in local{}, remote{};
  socklen_t localLen = sizeof local, remoteLen = sizeof remote;
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return false;
  if (getpeername(fd_, reinterpret_cast<sockaddr*>(&remote), &remoteLen) != 0) return false;
  return local.sin_addr.s_addr == remote.sin_addr.s_addr && local.sin_port == remote.sin_port;
}

TAsyncSocket::SendResult TAsyncSocket::Send(const void* bytes, size_t count, size_t& taken) {
  taken = 0;
  if (!connected_) return SendResult::Failed;
  const ssize_t n = ::send(fd_, bytes, count, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) {
    taken = static_cast<size_t>(n);
    return SendResult::Sent;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return SendResult::WouldBlock;
  // The error handler's part: close and let the reconnect cycle take over.
  Close(true);
  return SendResult::Failed;
}

size_t TAsyncSocket::Receive(void* buffer, size_t capacity, bool& closed) {
  closed = false;
  if (fd_ < 0) {
    closed = true;
    return 0;
  }
  const ssize_t n = ::recv(fd_, buffer, capacity, MSG_DONTWAIT);
  if (n > 0) return static_cast<size_t>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  closed = true;
  return 0;
}

bool TAsyncSocket::PeerHasClosed() const {
  if (!connected_) return false;
  // Asked of the connection, not of the byte stream: a peek stops at bytes the peer sent just
  // before closing and would miss the close behind them.
  pollfd state{fd_, POLLRDHUP, 0};
  return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void TAsyncSocket::WantWritable(bool want) {
  if (wantWritable_ == want) return;
  wantWritable_ = want;
  UpdateWatch();
}

void TAsyncSocket::UpdateWatch() {
  if (fd_ < 0 || !watch_) return;
  uint32_t mask = 0;
  if (connecting_) {
    mask = platform::MessageQueue::kWritable;
  } else if (connected_) {
    mask = platform::MessageQueue::kReadable;
    if (wantWritable_) mask |= platform::MessageQueue::kWritable;
  }
  queue_->ModifyWatch(watch_, mask);
}

void TAsyncSocket::OnIo(uint32_t events) {
  if (fd_ < 0) return;
  if (connecting_) {
    int error = 0;
    socklen_t len = sizeof error;
    getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
    if (error != 0 || (events & (platform::MessageQueue::kError | platform::MessageQueue::kHangup))) {
      Close(true);
      return;
    }
    connecting_ = false;
    connected_ = true;
    UpdateWatch();
    if (handlers_.onConnect) handlers_.onConnect();
    return;
  }
  const uint64_t generation = *generation_;
  if (events & (platform::MessageQueue::kReadable | platform::MessageQueue::kHangup |
                platform::MessageQueue::kError)) {
    // The reader finds the close (recv answers 0) and reports it.
    if (handlers_.onReadable) handlers_.onReadable();
    if (fd_ >= 0 && *generation_ == generation &&
        (events & (platform::MessageQueue::kHangup | platform::MessageQueue::kError)) &&
        !(events & platform::MessageQueue::kReadable)) {
      Close(true);
      return;
    }
  }
  if (fd_ >= 0 && *generation_ == generation && (events & platform::MessageQueue::kWritable) &&
      wantWritable_ && handlers_.onWritable)
    handlers_.onWritable();
}

}  // namespace eventlink
