// Accuracy of the clock the module sets, against the true time of nmea-sim: the simulator paces
// its bytes at 9600 baud and starts each RMC 100 ms (plus or minus 5 ms) after the second it
// names. Three modes: compensation off (the clock is set late by that delay plus the sentence's
// own time on the line), compensation on (receiver delay 100 ms, the computed line time and the
// time since the LF's arrival at the port, one sentence per setting) and filtered (the same, and
// each 16 s period's samples give one robust estimate). Each mode runs on an idle machine and
// under a load the benchmark makes itself (two busy processes per core). The simulator records
// its jitter and its own lateness (--truth), so the module's share of the error is reported too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <csignal>
#include <thread>
#include <cstdio>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "gnss_bench_support.h"
#include "platform/message_queue.h"
#include "timedrvgnss/sample_filter.h"

namespace {

constexpr double kRmcDelayMs = 100;  // what the simulator is told, and what the compensation assumes
constexpr int kFilterPeriodS = 16;   // the filtered mode's period: about 16 samples per setting

enum class Mode { kOff, kCompensation, kFiltered };

// Busy processes, two per core, for as long as the object lives.
class Load {
 public:
  explicit Load(bool on) {
    if (!on) return;
    const unsigned n = 2 * std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }

 private:
  std::vector<pid_t> pids_;
};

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
      execl(NMEA_SIM_PATH, NMEA_SIM_PATH, "--baud", "9600", "--rmc-delay", "100", "--jitter", "5", "--seconds", "600",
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

void Accuracy(benchmark::State& state, Mode mode, bool loaded) {
  const bool compensate = mode != Mode::kOff;
  // One sentence per setting: 32 settings; filtered: 16 periods of 16 s.
  const size_t settings = mode == Mode::kFiltered ? 16 : 32;
  const int periodS = mode == Mode::kFiltered ? kFilterPeriodS : 0;
  for (auto _ : state) {
    Load load(loaded);
    Simulator sim;
    if (sim.path.empty()) {
      state.SkipWithError("nmea-sim did not start");
      return;
    }
    gnss_bench::RecordingUtcClock clock;
    platform::ScopedClock scoped(clock);
    gnss_bench::Host host("Port=" + sim.path + "\nbAutoStart=1\nbSynchroMode=1\nHourOffset=0\nTimeDiscret=" +
                          std::to_string(periodS) + "\n" +
                          (compensate ? "bAddTransmissionTime=1\nReceiverDelayMs=100\n" : "") +
                          (mode == Mode::kFiltered ? "SampleFilter=1\n" : ""));
    timedrvgnss::TProjectLibrary library(&host, nullptr);
    // The first setting of a run comes from one sentence (no period before it): not counted.
    const size_t wanted = settings + (mode == Mode::kFiltered ? 1 : 0);
    platform::MessageQueue::ForCurrentThread().PumpUntil([&] { return clock.Sets().size() >= wanted; },
                                                         static_cast<int>(wanted * (periodS + 1) + 10) * 1000);
    library.StopReception();
    std::vector<double> errors, absErrors, absModuleErrors;
    const auto ownDelays = sim.OwnDelays();
    auto sets = clock.Sets();
    double periodStartMs = 0;  // filtered: the previous setting, which began the period
    if (mode == Mode::kFiltered && !sets.empty()) {
      periodStartMs = sets.front().realUtcMs;
      sets.erase(sets.begin());
    }
    for (const auto& set : sets) {
      errors.push_back(set.targetUtcMs - set.realUtcMs);  // negative: the clock was set late
      absErrors.push_back(std::fabs(errors.back()));
      // The second the RMC named (the target less the delay the module added, if any).
      const auto second = static_cast<long long>(std::floor((set.targetUtcMs - (compensate ? 100 : 0)) / 1000.0 + 1e-6));
      const auto found = ownDelays.find(second);
      // The module's own share: the error without the jitter and lateness of the simulator. A
      // filtered setting takes its period's sentences (those whose LF came after the previous
      // setting, about 175 ms after the second they name), leaves out those far from their
      // median and averages the rest; the simulator's own share is taken the same way.
      if (mode != Mode::kFiltered) {
        absModuleErrors.push_back(std::fabs(errors.back() + (found == ownDelays.end() ? 0 : found->second)));
      } else {
        std::vector<double> period;
        for (const auto& [named, own] : ownDelays) {
          const double lfMs = static_cast<double>(named) * 1000.0 + kRmcDelayMs + 75;
          if (lfMs > periodStartMs && lfMs <= set.realUtcMs) period.push_back(own);
        }
        if (!period.empty()) {
          const double median = gnss_bench::Percentile(period, 50);
          double sum = 0;
          int kept = 0;
          for (double own : period)
            if (std::fabs(own - median) <= timedrvgnss::kAgreeBandMaxMs) {
              sum += own;
              ++kept;
            }
          absModuleErrors.push_back(std::fabs(errors.back() + sum / kept));
        }
        periodStartMs = set.realUtcMs;
      }
    }
    if (errors.size() < settings) state.SkipWithError("too few settings");
    state.counters["settings"] = static_cast<double>(errors.size());
    state.counters["median_ms"] = gnss_bench::Percentile(errors, 50);
    state.counters["abs_p50_ms"] = gnss_bench::Percentile(absErrors, 50);
    state.counters["abs_p90_ms"] = gnss_bench::Percentile(absErrors, 90);
    state.counters["abs_p99_ms"] = gnss_bench::Percentile(absErrors, 99);
    state.counters["abs_max_ms"] = gnss_bench::Percentile(absErrors, 100);
    if (!absModuleErrors.empty()) {
      state.counters["module_abs_p90_ms"] = gnss_bench::Percentile(absModuleErrors, 90);
      state.counters["module_abs_p99_ms"] = gnss_bench::Percentile(absModuleErrors, 99);
      state.counters["module_abs_max_ms"] = gnss_bench::Percentile(absModuleErrors, 100);
    }
  }
}

void BM_AccuracyOffIdle(benchmark::State& state) { Accuracy(state, Mode::kOff, false); }
void BM_AccuracyCompensationIdle(benchmark::State& state) { Accuracy(state, Mode::kCompensation, false); }
void BM_AccuracyFilteredIdle(benchmark::State& state) { Accuracy(state, Mode::kFiltered, false); }
void BM_AccuracyOffLoaded(benchmark::State& state) { Accuracy(state, Mode::kOff, true); }
void BM_AccuracyCompensationLoaded(benchmark::State& state) { Accuracy(state, Mode::kCompensation, true); }
void BM_AccuracyFilteredLoaded(benchmark::State& state) { Accuracy(state, Mode::kFiltered, true); }
BENCHMARK(BM_AccuracyOffIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyCompensationIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyFilteredIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyOffLoaded)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyCompensationLoaded)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_AccuracyFilteredLoaded)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
