// Accuracy of the clock the module sets, against the true time of nmea-sim: the simulator paces
// its bytes at 9600 baud and starts each RMC 100 ms (plus or minus 5 ms) after the second it
// names. Without compensation the clock is set late by that delay plus the sentence's own time
// on the line; with both compensations on (transmission time measured, receiver delay 100 ms)
// only the jitter and the module's latency remain. The simulator records its jitter and its own
// lateness (--truth), so the module's share of the error is reported too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "gnss_bench_support.h"
#include "platform/message_queue.h"

namespace {

constexpr int kSettings = 32;
constexpr double kRmcDelayMs = 100;  // what the simulator is told, and what the compensation assumes

struct Simulator {
  FILE* out = nullptr;
  pid_t pid = -1;
  std::string path;
  std::string truth;  // the simulator's own record: second named, planned delay, lateness
  Simulator() {
    char pattern[] = "/tmp/gnss-truth-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    truth = pattern;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      execl(NMEA_SIM_PATH, NMEA_SIM_PATH, "--baud", "9600", "--rmc-delay", "100", "--jitter", "5", "--seconds", "120",
            "--truth", truth.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out = fdopen(fds[0], "r");
    char line[256] = {};
    if (out && std::fgets(line, sizeof line, out)) path = line;
    while (!path.empty() && path.back() == '\n') path.pop_back();
  }
  ~Simulator() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out) std::fclose(out);
    unlink(truth.c_str());
  }
  // For the RMC naming `second` (Unix seconds): how much later than 100 ms the simulator meant
  // to start it (its jitter) plus how late it really started, ms.
  std::map<long long, double> OwnDelays() const {
    std::map<long long, double> own;
    std::ifstream in(truth);
    double second, planned, late;
    while (in >> second >> planned >> late) own[static_cast<long long>(second)] = planned - kRmcDelayMs + late;
    return own;
  }
};

void Accuracy(benchmark::State& state, bool compensate) {
  for (auto _ : state) {
    Simulator sim;
    if (sim.path.empty()) {
      state.SkipWithError("nmea-sim did not start");
      return;
    }
    gnss_bench::RecordingUtcClock clock;
    platform::ScopedClock scoped(clock);
    gnss_bench::Host host("Port=" + sim.path + "\nbAutoStart=1\nbSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n" +
                          (compensate ? "bAddTransmissionTime=1\nReceiverDelayMs=100\n" : ""));
    timedrvgnss::TProjectLibrary library(&host, nullptr);
    platform::MessageQueue::ForCurrentThread().PumpUntil([&] { return clock.Sets().size() >= kSettings; },
                                                         (kSettings + 5) * 1000);
    library.StopReception();
    std::vector<double> errors, absErrors, absModuleErrors;
    const auto ownDelays = sim.OwnDelays();
    for (const auto& set : clock.Sets()) {
      errors.push_back(set.targetUtcMs - set.realUtcMs);  // negative: the clock was set late
      absErrors.push_back(std::fabs(errors.back()));
      // The second the RMC named (the target less the delay the module added, if any).
      const auto second = static_cast<long long>(std::floor((set.targetUtcMs - (compensate ? 100 : 0)) / 1000.0 + 1e-6));
      const auto found = ownDelays.find(second);
      // The module's own share: the error without the jitter and lateness of the simulator.
      absModuleErrors.push_back(std::fabs(errors.back() + (found == ownDelays.end() ? 0 : found->second)));
    }
    if (errors.size() < kSettings) state.SkipWithError("too few settings");
    state.counters["settings"] = static_cast<double>(errors.size());
    state.counters["median_ms"] = gnss_bench::Percentile(errors, 50);
    state.counters["abs_p99_ms"] = gnss_bench::Percentile(absErrors, 99);
    state.counters["abs_p90_ms"] = gnss_bench::Percentile(absErrors, 90);
    state.counters["abs_max_ms"] = gnss_bench::Percentile(absErrors, 100);
    state.counters["module_abs_p90_ms"] = gnss_bench::Percentile(absModuleErrors, 90);
    state.counters["module_abs_p99_ms"] = gnss_bench::Percentile(absModuleErrors, 99);
  }
}

void BM_AccuracyCompensationOff(benchmark::State& state) { Accuracy(state, false); }
void BM_AccuracyCompensationOn(benchmark::State& state) { Accuracy(state, true); }
BENCHMARK(BM_AccuracyCompensationOff)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyCompensationOn)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
