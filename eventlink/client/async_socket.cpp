#include "client/async_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace eventlink {

namespace {

// How often the queue looks whether a host-name lookup has finished.
constexpr uint32_t kLookupPollMs = 10;

sockaddr_in Ipv4Address(in_addr address, int32_t port) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  out.sin_addr = address;
  return out;
}

}  // namespace

// One asynchronous lookup. The resolver's thread writes into it until the lookup is over, so a
// lookup that cannot be cancelled is left to the resolver (see DropLookup).
struct TAsyncSocket::Lookup {
  std::string name;
  addrinfo hints{};
  gaicb request{};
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
  auto* lookup = new Lookup;
  lookup->name = host_;
  lookup->hints.ai_family = AF_INET;
  lookup->hints.ai_socktype = SOCK_STREAM;
  lookup->request.ar_name = lookup->name.c_str();
  lookup->request.ar_request = &lookup->hints;
  gaicb* list[] = {&lookup->request};
  sigevent none{};
  none.sigev_notify = SIGEV_NONE;
  if (getaddrinfo_a(GAI_NOWAIT, list, 1, &none) != 0) {
    delete lookup;
    ReportDisconnectLater();
    return;
  }
  lookup_ = lookup;
  lookupTimer_ = queue_->SetTimer(kLookupPollMs, [this] { PollLookup(); }, true);
  if (lookupTimer_ == 0) {
    // Nobody would look at the result: give up this attempt, the reconnect cycle tries again.
    DropLookup();
    ReportDisconnectLater();
  }
}

void TAsyncSocket::PollLookup() {
  if (!lookup_ || gai_error(&lookup_->request) == EAI_INPROGRESS) return;
  queue_->KillTimer(lookupTimer_);
  lookupTimer_ = 0;
  std::unique_ptr<Lookup> done(lookup_);
  lookup_ = nullptr;
  addrinfo* list = done->request.ar_result;
  const bool found = gai_error(&done->request) == 0 && list && list->ai_addr;
  const in_addr address = found ? reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr : in_addr{};
  if (list) freeaddrinfo(list);
  if (!found) {
    ReportDisconnectLater();
    return;
  }
  ConnectTo(Ipv4Address(address, port_));
}

void TAsyncSocket::DropLookup() {
  if (!lookup_) return;
  if (lookupTimer_) queue_->KillTimer(lookupTimer_);
  lookupTimer_ = 0;
  Lookup* lookup = lookup_;
  lookup_ = nullptr;
  const int cancelled = gai_cancel(&lookup->request);
  if (cancelled == EAI_NOTCANCELED) {
    // The resolver is still working on it and will write the answer into it: the record is
    // left to it (a few hundred bytes per lookup abandoned mid-way), never waited for.
    return;
  }
  if (cancelled == EAI_ALLDONE && lookup->request.ar_result) freeaddrinfo(lookup->request.ar_result);
  delete lookup;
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
  uint8_t byte;
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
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
