// Latency from the LF written at the far end of a pty to the module's clock-set call: the
// serial event thread, the hand-over to the owner's queue, assembly, extraction and setting; and
// from that LF to the arrival time the event thread takes for it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include "gnss_bench_support.h"
#include "platform/message_queue.h"
#include "timedrvgnss/nmea_sentence.h"

namespace {

std::string RmcBody(double utcMs) {
  const time_t whole = static_cast<time_t>(utcMs / 1000);
  std::tm tm{};
  gmtime_r(&whole, &tm);
  char body[96];
  std::snprintf(body, sizeof body, "GPRMC,%02d%02d%02d.00,A,5545.1320,N,03736.9360,E,0.02,54.70,%02d%02d%02d,,", tm.tm_hour,
                tm.tm_min, tm.tm_sec, tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
  char sentence[128];
  std::snprintf(sentence, sizeof sentence, "$%s*%02X\r", body, unsigned{timedrvgnss::SentenceChecksum(body)});
  return sentence;
}

void BM_LfToClockSet(benchmark::State& state) {
  int master = -1, slave = -1;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    state.SkipWithError("openpty");
    return;
  }
  close(slave);
  gnss_bench::RecordingUtcClock clock;
  platform::ScopedClock scoped(clock);
  gnss_bench::Host host(std::string("Port=") + name + "\nBaudRate=115200\nbAutoStart=1\nbSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n");
  timedrvgnss::TProjectLibrary library(&host, nullptr);
  // The moment the port hands the LF over, to tell the serial part from the module's part.
  std::chrono::steady_clock::time_point handedOver, arrivalTaken;
  auto moduleHandler = library.Port.OnRxChar;
  library.Port.OnRxChar = [&](comm::TCustomComm* sender, int32_t count) {
    handedOver = std::chrono::steady_clock::now();
    // The arrival time the event thread took for this batch (the LF alone, after a quiet line).
    if (const auto arrival = sender->RxArrival()) arrivalTaken = arrival->At;
    moduleHandler(sender, count);
  };
  auto& queue = platform::MessageQueue::ForCurrentThread();
  std::vector<double> latenciesUs, serialUs, arrivalUs;
  for (auto _ : state) {
    const std::string sentence = RmcBody(gnss_bench::RealUtcMs());
    if (write(master, sentence.data(), sentence.size()) != static_cast<ssize_t>(sentence.size())) break;
    queue.PumpUntil([&] { return library.Assembler().Buffer().size() == sentence.size(); }, 100);
    queue.PumpUntil([] { return false; }, 2);  // a new millisecond, and a quiet line
    const size_t before = clock.Sets().size();
    const auto start = std::chrono::steady_clock::now();
    if (write(master, "\n", 1) != 1) break;
    queue.PumpUntil([&] { return clock.Sets().size() > before; }, 1000);
    const auto sets = clock.Sets();
    if (sets.size() == before) {
      state.SkipWithError("the sentence set no clock");
      break;
    }
    const double us = std::chrono::duration<double, std::micro>(sets.back().at - start).count();
    latenciesUs.push_back(us);
    serialUs.push_back(std::chrono::duration<double, std::micro>(handedOver - start).count());
    arrivalUs.push_back(std::chrono::duration<double, std::micro>(arrivalTaken - start).count());
    state.SetIterationTime(us / 1e6);
  }
  state.counters["p50_ms"] = gnss_bench::Percentile(latenciesUs, 50) / 1000.0;
  state.counters["p99_ms"] = gnss_bench::Percentile(latenciesUs, 99) / 1000.0;
  state.counters["max_ms"] = gnss_bench::Percentile(latenciesUs, 100) / 1000.0;
  state.counters["serial_p50_ms"] = gnss_bench::Percentile(serialUs, 50) / 1000.0;
  state.counters["serial_p99_ms"] = gnss_bench::Percentile(serialUs, 99) / 1000.0;
  // LF written at the line to the arrival time taken for it.
  state.counters["arrival_p50_ms"] = gnss_bench::Percentile(arrivalUs, 50) / 1000.0;
  state.counters["arrival_p99_ms"] = gnss_bench::Percentile(arrivalUs, 99) / 1000.0;
  state.counters["arrival_max_ms"] = gnss_bench::Percentile(arrivalUs, 100) / 1000.0;
  library.StopReception();
  close(master);
}
BENCHMARK(BM_LfToClockSet)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
