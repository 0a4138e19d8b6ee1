/*
 * Sends each clock sample to chronyd's SOCK reference-clock socket as one datagram. The
 * constructor opens one non-blocking Unix datagram socket, and every Send reuses it. Datagram
 * packs the sample's arrival time and offset into the daemon's record. Send addresses each
 * datagram to the path anew, so a daemon that starts later is reached without reopening. A failure
 * comes back as an errno and its strerror text in TSinkResult, not as an exception.
 */
#include "timedrvgnss/chrony_sock_sink.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace timedrvgnss {
namespace {

// The sample layout of chronyd's SOCK reference-clock driver.
struct SockSample {
  timeval tv;     // the system time of the sample
  double offset;  // reference time minus tv, seconds
  int pulse;      // 0: a time sample, not a bare pulse
  int leap;       // 0: no leap second announced (RMC carries none)
  int pad;
  int magic;
};
constexpr int kSockMagic = 0x534f434b;  // "SOCK"
static_assert(sizeof(SockSample) == sizeof(timeval) + sizeof(double) + 4 * sizeof(int),
              "the daemon reads the sample as one packed record");
static_assert(offsetof(SockSample, offset) == sizeof(timeval));
static_assert(offsetof(SockSample, magic) == sizeof(SockSample) - sizeof(int));

}  // namespace

ChronySockSink::ChronySockSink(std::string socketPath) : path_(std::move(socketPath)) {
  // A failed socket leaves fd_ negative, and Send then reports EBADF for every sample rather than
  // the constructor failing.
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

ChronySockSink::~ChronySockSink() {
  if (fd_ >= 0) ::close(fd_);
}

std::string ChronySockSink::Datagram(const TClockSample& sample) {
  SockSample s{};
  s.tv.tv_sec = static_cast<time_t>(sample.Arrival.seconds);
  s.tv.tv_usec = static_cast<suseconds_t>(sample.Arrival.microseconds);
  s.offset = sample.OffsetSeconds;
  s.pulse = 0;
  s.leap = 0;
  s.magic = kSockMagic;
  return std::string(reinterpret_cast<const char*>(&s), sizeof s);
}

TSinkResult ChronySockSink::Send(const TClockSample& sample) {
  TSinkResult result;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (fd_ < 0) {
    result.Error = EBADF;
  } else if (path_.empty() || path_.size() >= sizeof addr.sun_path) {
    result.Error = ENAMETOOLONG;
  } else {
    // Copies the terminating NUL too; the check above guarantees that path and NUL fit in
    // sun_path, and it rejects an empty path.
    std::memcpy(addr.sun_path, path_.c_str(), path_.size() + 1);
    const std::string datagram = Datagram(sample);
    ssize_t sent;
    // Retries only when a signal interrupts the call; MSG_DONTWAIT makes a full socket buffer fail
    // at once instead of waiting.
    do {
      sent = ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                      reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    } while (sent < 0 && errno == EINTR);
    if (sent == static_cast<ssize_t>(datagram.size())) {
      result.Taken = true;
      return result;
    }
    // A short send becomes EMSGSIZE, because the daemon reads the sample only as one whole record.
    result.Error = sent < 0 ? errno : EMSGSIZE;
  }
  result.Reason = std::strerror(result.Error);
  return result;
}

std::string ChronySockSink::Describe() const { return "chronyd " + path_; }

}  // namespace timedrvgnss
