#pragma once
// The clock sink of chronyd's "refclock SOCK" driver: each sample is one datagram on the Unix
// datagram socket that chronyd listens on. The socket is addressed per datagram, so a daemon
// that restarts (and makes its socket anew) is reached again without reconnecting. Used on
// one thread at a time; sending never blocks.
#include <string>

#include "timedrvgnss/clock_sink.h"

namespace timedrvgnss {

class ChronySockSink final : public IClockSink {
 public:
  explicit ChronySockSink(std::string socketPath);
  ~ChronySockSink() override;
  ChronySockSink(const ChronySockSink&) = delete;
  ChronySockSink& operator=(const ChronySockSink&) = delete;

  TSinkResult Send(const TClockSample& sample) override;
  std::string Describe() const override;
  const std::string& SocketPath() const { return path_; }

  // The datagram chronyd expects for `sample` (its struct sock_sample, native byte order).
  static std::string Datagram(const TClockSample& sample);

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace timedrvgnss
