// The four device operations against the simulated device on a pty: the time each takes beyond
// the waits it is meant to take (200 ms after taking the port, 200 ms after releasing it, and
// the 100 ms reply window of an awaited exchange). Reported per operation as the median and the
// 99th percentile of that overhead, in ms (counters overhead_median_ms, overhead_p99_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/registry.h"
#include "tavor/tavor.h"
#include "tavor_simulator.h"
#include "test_support/scoped_registry_folder.h"

namespace {

constexpr int kCom = 5;
constexpr double kSessionWaitsMs = 2.0 * tavor::kPortSettleMs;

// Now is pinned at the start of a second, so the write goes out without waiting for one;
// the pauses run on the real tick count.
class PinnedClock : public platform::Clock {
 public:
  platform::DateTime Now() override { return now_; }
  bool SetLocalTime(const platform::SystemTime& local) override {
    now_ = platform::SystemTimeToDateTime(local);
    return true;
  }
  uint32_t TickCount() override { return real_.TickCount(); }

 private:
  platform::SystemClock real_;
  platform::DateTime now_ = platform::EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
};

struct Rig {
  Rig() {
    platform::UseClock(&clock);
    sim.Start();
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    reg.OpenKey("Software\\Korvex\\SerialPorts", true);
    reg.WriteString("COM" + std::to_string(kCom), sim.SlavePath());
    tavor::SetDefaults(settings);
    settings.ComNumber = kCom;
    settings.LimitControl = false;  // every correction sets the (pinned) clock
    settings.MsgError = settings.MsgResult = settings.MsgUnResult = false;
    link.OnTrace = [this](const std::string&, int) { ++lines; };
  }
  test_support::ScopedRegistryFolder registry;  // first: the COM mapping below lives in it
  PinnedClock clock;
  tavorsim::TavorSimulator sim;
  tavor::TTavor link;
  tavor::TSettings settings;
  long lines = 0;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

template <typename Operation>
void RunOperation(benchmark::State& state, Operation op, double prescribedMs) {
  Rig& rig = TheRig();
  std::vector<double> overhead;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    op(rig);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    overhead.push_back(ms - prescribedMs);
    state.SetIterationTime((ms - prescribedMs) / 1000.0);
  }
  std::sort(overhead.begin(), overhead.end());
  auto rank = [&](double q) { return overhead[std::min(overhead.size() - 1, static_cast<size_t>(q * overhead.size()))]; };
  state.counters["overhead_median_ms"] = rank(0.5);
  state.counters["overhead_p99_ms"] = rank(0.99);
  state.counters["overhead_max_ms"] = overhead.back();
  if (std::getenv("BENCH_TAVOR_SAMPLES"))
    for (size_t i = overhead.size() > 10 ? overhead.size() - 10 : 0; i < overhead.size(); ++i) std::fprintf(stderr, "%.1f ", overhead[i]);
}

void BM_ReadDeviceTime(benchmark::State& state) {
  RunOperation(state, [](Rig& r) { r.link.ReadDeviceTime(r.settings); }, kSessionWaitsMs + tavor::kReplyWindowMs);
}
void BM_SyncComputerTime(benchmark::State& state) {
  RunOperation(state, [](Rig& r) { r.link.SyncComputerTime(r.settings); }, kSessionWaitsMs + tavor::kReplyWindowMs);
}
void BM_WriteDeviceTime(benchmark::State& state) {
  RunOperation(state, [](Rig& r) { r.link.WriteDeviceTime(r.settings); }, kSessionWaitsMs + tavor::kReplyWindowMs);
}
void BM_ResetDeviceStatus(benchmark::State& state) {
  RunOperation(state, [](Rig& r) { r.link.ResetDeviceStatus(r.settings); }, kSessionWaitsMs);
}

// The machine's own scheduling noise on the same kind of wait: a bare pumped pause of the
// length of one read session, without port or device. Overhead beyond this is the link's.
void BM_BaselinePumpedPause(benchmark::State& state) {
  RunOperation(state, [](Rig&) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < end) {
      platform::MessageQueue::ForCurrentThread().ProcessMessages(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }, kSessionWaitsMs + tavor::kReplyWindowMs);
}

constexpr int kIterations = 100;
BENCHMARK(BM_BaselinePumpedPause)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDeviceTime)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncComputerTime)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteDeviceTime)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetDeviceStatus)->Iterations(kIterations)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
