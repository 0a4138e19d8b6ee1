#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include <sys/resource.h>

#include "EventLink.h"
#include "eventlink/client/sockets_pool.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"
#include "net_bench_support.h"
#include "platform/datetime.h"

namespace {

constexpr int kBatch = 200000;
const double kTime = platform::EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);

using netbench::ConnectRaw;
using netbench::SendAll;
using netbench::Server;

// CPU time of one thread, in seconds.
double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The part of it spent in the kernel.
double ThreadKernelSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

// The CPU time the sending thread and the server's thread spent, per event: on a machine with
// two free cores the two run side by side, so the client keeps up with the server (and the
// ratio to the bare socket stays near 1) as long as its figure stays below the server's.
// Wall-clock rates on a shared machine mostly show how the two threads were scheduled.
class CpuShare {
 public:
  CpuShare() : client_(ThreadCpuSeconds()), clientKernel_(ThreadKernelSeconds()), server_(ServerCpuSeconds()) {}
  void Report(benchmark::State& state, int64_t events) const {
    const double perEvent = 1e9 / static_cast<double>(std::max<int64_t>(1, events));
    state.counters["client_cpu_ns"] = (ThreadCpuSeconds() - client_) * perEvent;
    state.counters["client_kernel_ns"] = (ThreadKernelSeconds() - clientKernel_) * perEvent;
    state.counters["server_cpu_ns"] = (ServerCpuSeconds() - server_) * perEvent;
  }

 private:
  static double ServerCpuSeconds() {
    double seconds = 0;
    Server().Run([&](esserver::TEsServer&) { seconds = ThreadCpuSeconds(); });
    return seconds;
  }
  double client_, clientKernel_, server_;
};

// Waits until the server has counted `target` events; false after 30 s.
bool AwaitArrivals(uint64_t target) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Server().Stats().events < target) {
    ESProcessMessages(1);
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

// Sends kBatch events through the library, pumping its queue now and then as a program does;
// the highest backlog the library held is kept in `peakPending`.
void SendBatch(const eventlink::TTCPClientSocket& connection, size_t& peakPending) {
  for (int i = 0; i < kBatch; ++i) {
    // Time stamps a millisecond apart, as a real source gives them.
    const double time = kTime + i * platform::kOneMs;
    SendEventToES_Ex(1, i, 2, 3, 4, 5, "bench", time, time);
    if ((i & 1023) == 0) {
      ESProcessMessages(0);
      peakPending = std::max(peakPending, static_cast<size_t>(connection.PendingLength()));
    }
  }
}

void BM_SendEventToES(benchmark::State& state) {
  netbench::ScopedRegistry registry(Server().Port());
  eventlink::RecreateProcessPool();
  ConnectToES_Ex("bench");
  auto connection = eventlink::ProcessPool().DefaultConnection();
  while (!connection->ValueEvents()) ESProcessMessages(5);
  uint64_t target = Server().Stats().events;
  const CpuShare cpu;
  double sendingSeconds = 0;
  size_t peakPending = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SendBatch(*connection, peakPending);
    sendingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    target += kBatch;
    if (!AwaitArrivals(target)) state.SkipWithError("events did not arrive");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  cpu.Report(state, state.iterations() * kBatch);
  // The time spent in the sending loop, and what the library still held at worst: the rest of
  // an iteration went to draining that backlog.
  state.counters["sending_ms"] = sendingSeconds * 1e3 / static_cast<double>(state.iterations());
  state.counters["peak_pending_KB"] = static_cast<double>(peakPending) / 1024.0;
  DisconnectFromES_Ex();
}
BENCHMARK(BM_SendEventToES)->UseManualTime()->Unit(benchmark::kMillisecond);

// What a bare socket writes in one call: `perSend` times the packet the client sends.
eventlink::TDynArrayStream RawChunk(int perSend) {
  eventlink::TEvRecord event{1, 0, 2, 3, 4, 5, kTime, kTime, kTime, "bench"};
  const auto packet = eventlink::BuildValuePacket(eventlink::MakeEventsPacket(event));
  eventlink::TDynArrayStream chunk;
  for (int i = 0; i < perSend; ++i) chunk.Append(packet.Data(), packet.Length());
  return chunk;
}

// The same packet bytes the client sends, written by a bare socket: `perSend` packets a call.
void RawSocketRun(benchmark::State& state, int perSend) {
  const eventlink::TDynArrayStream chunk = RawChunk(perSend);
  const int fd = ConnectRaw(Server().Port());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  uint64_t target = Server().Stats().events;
  const CpuShare cpu;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; i += perSend) SendAll(fd, chunk.Data(), chunk.Length());
    target += kBatch;
    if (!AwaitArrivals(target)) state.SkipWithError("events did not arrive");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  cpu.Report(state, state.iterations() * kBatch);
  close(fd);
}

// One send per packet, as the client did before it gathered bursts.
void BM_RawSocketSamePackets(benchmark::State& state) { RawSocketRun(state, 1); }
BENCHMARK(BM_RawSocketSamePackets)->UseManualTime()->Unit(benchmark::kMillisecond);

// 500 packets (about 50 KB) a send: the ceiling for this server on this machine.
void BM_RawSocketSamePacketsBatched(benchmark::State& state) { RawSocketRun(state, 500); }
BENCHMARK(BM_RawSocketSamePacketsBatched)->UseManualTime()->Unit(benchmark::kMillisecond);

// The library and the bare socket (500 packets a send) in turn, a batch each per iteration, so
// that both meet the same machine: on a shared machine the speed changes from minute to minute,
// and two benchmarks run one after the other compare two machines. Reports both rates and
// their ratio; the time is the library's.
void BM_SendEventToESAlternatingWithRaw(benchmark::State& state) {
  constexpr int kPerSend = 500;
  netbench::ScopedRegistry registry(Server().Port());
  eventlink::RecreateProcessPool();
  ConnectToES_Ex("bench");
  auto connection = eventlink::ProcessPool().DefaultConnection();
  while (!connection->ValueEvents()) ESProcessMessages(5);
  const eventlink::TDynArrayStream chunk = RawChunk(kPerSend);
  const int fd = ConnectRaw(Server().Port());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    DisconnectFromES_Ex();
    return;
  }
  uint64_t target = Server().Stats().events;
  double librarySeconds = 0, rawSeconds = 0;
  size_t peakPending = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    SendBatch(*connection, peakPending);
    target += kBatch;
    if (!AwaitArrivals(target)) state.SkipWithError("events did not arrive");
    const double library = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    librarySeconds += library;
    state.SetIterationTime(library);

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; i += kPerSend) SendAll(fd, chunk.Data(), chunk.Length());
    target += kBatch;
    if (!AwaitArrivals(target)) state.SkipWithError("events did not arrive");
    rawSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double events = static_cast<double>(state.iterations()) * kBatch;
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["library_M_per_s"] = events / librarySeconds / 1e6;
  state.counters["raw_M_per_s"] = events / rawSeconds / 1e6;
  state.counters["ratio"] = rawSeconds / librarySeconds;
  close(fd);
  DisconnectFromES_Ex();
}
BENCHMARK(BM_SendEventToESAlternatingWithRaw)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
