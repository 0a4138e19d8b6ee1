// The client's resident size while a program floods it with 1,000,000 events a second and the
// server reads slowly. The server here is a bare loopback socket that announces value packets
// and then reads a fixed number of bytes each millisecond. Two runs: with ClientBufSize set
// (the send buffer stops at the limit and SendEventToES_Ex answers 1 for the rest), and with the
// default 0 (no limit: the backlog stays in memory, so that run is kept short).
#include <benchmark/benchmark.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "EventLink.h"
#include "eventlink/client/sockets_pool.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"
#include "net_bench_support.h"
#include "platform/datetime.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEventsPerMs = 1000;               // 1,000,000 events a second
constexpr size_t kServerBytesPerMs = 1500;        // about 10,000 events a second read
constexpr int32_t kClientBufSize = 4 * 1024 * 1024;
const double kTime = platform::EncodeDateTime(2024, 7, 15, 12, 30, 1, 250);

// Accepts one client, tells it that value packets are welcome, and reads slowly until stopped.
class SlowServer {
 public:
  SlowServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
      return;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SlowServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }
  uint64_t BytesRead() const { return read_.load(); }

 private:
  void Serve() {
    pollfd p{listener_, POLLIN, 0};
    while (!stop_ && poll(&p, 1, 50) <= 0) {
    }
    if (stop_) return;
    const int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    const auto info = eventlink::BuildValuePacket(
        eventlink::Variant::ArrayOf({eventlink::Variant::Integer(eventlink::pkServerInfo), eventlink::Variant::Boolean(true)}));
    netbench::SendAll(fd, info.Data(), info.Length());
    uint8_t chunk[kServerBytesPerMs];
    auto next = Clock::now();
    while (!stop_) {
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);
      const ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) read_ += static_cast<uint64_t>(n);
      if (n == 0) break;
    }
    close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> read_{0};
};

// Sends 1000 events every millisecond for `run`, pumping the queue between; reports the
// resident size before, at its highest, and at the end, and what the library refused.
void Flood(benchmark::State& state, int32_t clientBufSize, std::chrono::milliseconds run) {
  SlowServer server;
  netbench::ScopedRegistry registry(server.Port(), clientBufSize);
  eventlink::RecreateProcessPool();
  ConnectToES_Ex("flood");
  auto connection = eventlink::ProcessPool().DefaultConnection();
  const auto ready = Clock::now() + std::chrono::seconds(10);
  while (!connection->ValueEvents() && Clock::now() < ready) ESProcessMessages(5);
  if (!connection->ValueEvents()) {
    state.SkipWithError("the server's information did not arrive");
    DisconnectFromES_Ex();
    return;
  }
  const int64_t startKb = netbench::ResidentKb();
  int64_t peakKb = startKb;
  int64_t sent = 0, refused = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int64_t ms = 0; ms < run.count(); ++ms) {
      for (int k = 0; k < kEventsPerMs; ++k) {
        const double time = kTime + static_cast<double>(sent) * platform::kOneMs;
        if (SendEventToES_Ex(1201, 12, 3400, 7, 1, static_cast<int32_t>(sent), "Отказ канала связи 3", time, time) ==
            1)
          ++refused;
        ++sent;
      }
      ESProcessMessages(0);
      if (ms % 50 == 0) peakKb = std::max(peakKb, netbench::ResidentKb());
      std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  peakKb = std::max(peakKb, netbench::ResidentKb());
  state.counters["rss_start_MB"] = static_cast<double>(startKb) / 1024.0;
  state.counters["rss_peak_MB"] = static_cast<double>(peakKb) / 1024.0;
  state.counters["pending_MB"] = static_cast<double>(connection->PendingLength()) / (1024.0 * 1024.0);
  state.counters["sent"] = static_cast<double>(sent);
  state.counters["sent_per_s"] = static_cast<double>(sent) / seconds;
  state.counters["refused"] = static_cast<double>(refused);
  state.counters["server_read_MB"] = static_cast<double>(server.BytesRead()) / (1024.0 * 1024.0);
  connection.reset();
  DisconnectFromES_Ex();
}

void BM_FloodWithClientBufSize(benchmark::State& state) { Flood(state, kClientBufSize, std::chrono::milliseconds(5000)); }
void BM_FloodWithoutLimit(benchmark::State& state) { Flood(state, 0, std::chrono::milliseconds(1000)); }

}  // namespace

BENCHMARK(BM_FloodWithClientBufSize)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodWithoutLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
