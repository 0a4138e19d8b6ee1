// The receive side through the real library: a publisher writes event packets to es-server on
// loopback, the server routes them to a client of libEventLink's exports subscribed to every
// event, and the subscriber's callback counts them. First the highest rate the chain takes
// (the publisher writes as fast as it can), then the latency from the publisher's send to the
// callback at 10 % and 90 % of that rate, the publisher pacing itself every millisecond.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EventLink.h"
#include "eventlink/client/sockets_pool.h"
#include "eventlink/wire/event_packet.h"
#include "net_bench_support.h"
#include "platform/datetime.h"

namespace {

using Clock = std::chrono::steady_clock;
using netbench::Server;

constexpr int kMaxRateEvents = 200000;
constexpr auto kPacedRun = std::chrono::milliseconds(1000);
constexpr int kPublisherBatch = 500;  // packets a send at full speed
// At full speed the publisher stays at most this many events ahead of the callback, so that
// the server's queue for the subscriber stays far below the limit at which it drops a client
// that does not keep up (and the figure is the chain's rate, not the publisher's).
constexpr int64_t kWindowEvents = 20000;
constexpr int32_t kProbeKey = -7;     // Key4 of the probe that shows the subscription is in place
const double kTime = platform::EncodeDateTime(2024, 7, 15, 12, 30, 1, 250);

// What the callback sees; the sequence number travels in Key5.
struct Subscriber {
  // By sequence number, stamped by the publisher's thread before the packet is sent.
  std::unique_ptr<std::atomic<int64_t>[]> sentAtNs;
  size_t sentCount = 0;
  std::vector<int64_t> latencyNs;
  std::atomic<int64_t> received{0};
  bool probeSeen = false;

  void Expect(size_t count) {
    sentAtNs = std::make_unique<std::atomic<int64_t>[]>(count);
    sentCount = count;
  }
};

int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

void OnEvent(void* userData, int32_t, int32_t, int32_t, int32_t, int32_t key4, int32_t key5, const char*, double,
             double) {
  auto& s = *static_cast<Subscriber*>(userData);
  if (key4 == kProbeKey) {
    s.probeSeen = true;
    return;
  }
  s.received.fetch_add(1, std::memory_order_release);
  if (key5 >= 0 && static_cast<size_t>(key5) < s.sentCount) {
    const int64_t sent = s.sentAtNs[key5].load(std::memory_order_acquire);
    if (sent > 0) s.latencyNs.push_back(NowNs() - sent);
  }
}

std::vector<uint8_t> EventPacket(int32_t key4, int32_t sequence) {
  eventlink::TEvRecord event{0x40000 | 1201, 12, 3400, 7, key4, sequence, kTime, kTime, kTime, "Отказ канала связи 3"};
  eventlink::TDynArrayStream out;
  eventlink::AppendEventPacket(event, out);
  return {out.Data(), out.Data() + out.Length()};
}

// The packets of events first .. first + count - 1, one after the other, for one send.
std::vector<uint8_t> EventPackets(int first, int count) {
  std::vector<uint8_t> chunk;
  for (int k = first; k < first + count; ++k) {
    const auto packet = EventPacket(1, k);
    chunk.insert(chunk.end(), packet.begin(), packet.end());
  }
  return chunk;
}

// Stamps events first .. first + count - 1 as sent now and sends their packets.
void SendStamped(int fd, Subscriber& s, size_t first, size_t count, const std::vector<uint8_t>& chunk) {
  const int64_t now = NowNs();
  for (size_t k = first; k < std::min(s.sentCount, first + count); ++k) s.sentAtNs[k].store(now, std::memory_order_release);
  netbench::SendAll(fd, chunk.data(), chunk.size());
}

// The subscribed library client, connected and known to the server (a probe went round).
class Receiver {
 public:
  Receiver() : registry_(Server().Port()) {
    eventlink::RecreateProcessPool();
    ConnectToES_Ex("receiver");
    EvSubscribe(-1, -1, -1, -1, -1, 1, OnEvent, &subscriber_);
    publisher_ = netbench::ConnectRaw(Server().Port());
    const auto probe = EventPacket(kProbeKey, -1);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!subscriber_.probeSeen && Clock::now() < deadline) {
      netbench::SendAll(publisher_, probe.data(), probe.size());
      for (int i = 0; i < 20 && !subscriber_.probeSeen; ++i) ESProcessMessages(5);
    }
  }
  ~Receiver() {
    if (publisher_ >= 0) close(publisher_);
    DisconnectFromES_Ex();
  }
  bool Ready() const { return publisher_ >= 0 && subscriber_.probeSeen; }
  Subscriber& Events() { return subscriber_; }
  int Publisher() const { return publisher_; }

  // Pumps until `count` events arrived after `before`; false after 30 s.
  bool AwaitEvents(int64_t before, int64_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (subscriber_.received.load() - before < count) {
      ESProcessMessages(1);
      if (Clock::now() > deadline) return false;
    }
    return true;
  }

 private:
  netbench::ScopedRegistry registry_;
  Subscriber subscriber_;
  int publisher_ = -1;
};

double g_maxRate = 0;  // events per second, from the first benchmark

double Percentile(std::vector<int64_t> values, double p) {
  if (values.empty()) return 0;
  const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(at), values.end());
  return static_cast<double>(values[at]);
}

void ReportLatency(benchmark::State& state, const Subscriber& s) {
  state.counters["p50_us"] = Percentile(s.latencyNs, 0.50) / 1000.0;
  state.counters["p99_us"] = Percentile(s.latencyNs, 0.99) / 1000.0;
}

void BM_ReceiveMaxRate(benchmark::State& state) {
  Receiver receiver;
  if (!receiver.Ready()) {
    state.SkipWithError("subscription did not reach the server");
    return;
  }
  Subscriber& s = receiver.Events();
  s.Expect(kMaxRateEvents);
  std::vector<std::vector<uint8_t>> chunks;
  for (int i = 0; i < kMaxRateEvents; i += kPublisherBatch)
    chunks.push_back(EventPackets(i, std::min(kPublisherBatch, kMaxRateEvents - i)));
  double seconds = 0;
  for (auto _ : state) {
    s.latencyNs.clear();
    const int64_t before = s.received.load();
    const auto start = Clock::now();
    std::thread publisher([&] {
      for (size_t c = 0; c < chunks.size(); ++c) {
        const auto first = static_cast<int64_t>(c * kPublisherBatch);
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (first - (s.received.load(std::memory_order_acquire) - before) > kWindowEvents &&
               Clock::now() < deadline)
          std::this_thread::yield();
        SendStamped(receiver.Publisher(), s, static_cast<size_t>(first), kPublisherBatch, chunks[c]);
      }
    });
    const bool arrived = receiver.AwaitEvents(before, kMaxRateEvents);
    publisher.join();
    if (!arrived) state.SkipWithError("events did not arrive");
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += elapsed;
    state.SetIterationTime(elapsed);
  }
  g_maxRate = static_cast<double>(kMaxRateEvents) * static_cast<double>(state.iterations()) / seconds;
  state.SetItemsProcessed(state.iterations() * kMaxRateEvents);
  ReportLatency(state, s);
}

// The publisher sends rate/1000 events every millisecond for kPacedRun.
void PacedRun(benchmark::State& state, double share) {
  if (g_maxRate <= 0) {
    state.SkipWithError("run BM_ReceiveMaxRate first");
    return;
  }
  Receiver receiver;
  if (!receiver.Ready()) {
    state.SkipWithError("subscription did not reach the server");
    return;
  }
  Subscriber& s = receiver.Events();
  const double rate = share * g_maxRate;
  const int perMs = std::max(1, static_cast<int>(rate / 1000.0));
  const int total = perMs * static_cast<int>(kPacedRun.count());
  s.Expect(static_cast<size_t>(total));
  std::vector<std::vector<uint8_t>> slots;
  for (int slot = 0; slot < static_cast<int>(kPacedRun.count()); ++slot) slots.push_back(EventPackets(slot * perMs, perMs));
  for (auto _ : state) {
    s.latencyNs.clear();
    const int64_t before = s.received.load();
    const auto start = Clock::now();
    std::thread publisher([&] {
      for (size_t slot = 0; slot < slots.size(); ++slot) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(slot));
        SendStamped(receiver.Publisher(), s, slot * static_cast<size_t>(perMs), static_cast<size_t>(perMs), slots[slot]);
      }
    });
    const bool arrived = receiver.AwaitEvents(before, total);
    publisher.join();
    if (!arrived) state.SkipWithError("events did not arrive");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["offered_per_s"] = perMs * 1000.0;
  state.SetItemsProcessed(state.iterations() * total);
  ReportLatency(state, s);
}

void BM_ReceiveAt10Percent(benchmark::State& state) { PacedRun(state, 0.10); }
void BM_ReceiveAt90Percent(benchmark::State& state) { PacedRun(state, 0.90); }

}  // namespace

BENCHMARK(BM_ReceiveMaxRate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReceiveAt10Percent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReceiveAt90Percent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
