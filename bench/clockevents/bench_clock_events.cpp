// The GNSS module's clock-setting path, from the sentence's bytes to the clock set, journaled
// and (when on) sent as a clock event: events off, an event server on loopback, and a server
// that is gone (nothing listens on its port). The event is handed to the library's buffer and
// never waits on the network, so the three should cost the same.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "EventLink.h"
#include "es_server_thread.h"
#include "gnss_bench_support.h"
#include "platform/clock.h"
#include "platform/message_queue.h"
#include "timedrvgnss/nmea_sentence.h"

namespace {

enum Server { kEventsOff = 0, kServerUp = 1, kServerGone = 2 };

std::string Rmc() {
  const char* body = "GPRMC,120000.00,A,5545.1320,N,03736.9360,E,0.02,54.70,010327,,";
  char sentence[128];
  std::snprintf(sentence, sizeof sentence, "$%s*%02X\r\n", body, unsigned{timedrvgnss::SentenceChecksum(body)});
  return sentence;
}

// A loopback port that nothing listens on: taken by a server that is then stopped.
int DeadPort() {
  esserver::ServerOptions options;
  options.port = 0;
  options.protocolPort = -1;
  esserver::TEsServerThread server(options);
  std::string error;
  return server.Start(error) ? server.Port() : 1;
}

void BM_ClockSettingPath(benchmark::State& state) {
  const auto mode = static_cast<Server>(state.range(0));
  std::unique_ptr<esserver::TEsServerThread> server;
  int port = 1;
  if (mode == kServerUp) {
    esserver::ServerOptions options;
    options.port = 0;
    options.protocolPort = -1;
    server = std::make_unique<esserver::TEsServerThread>(options);
    std::string error;
    if (!server->Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    port = server->Port();
  } else if (mode == kServerGone) {
    port = DeadPort();
  }
  const platform::DateTime target = platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0);
  platform::FakeClock clock(target, 1000);
  platform::ScopedClock scoped(clock);
  std::string settings = "bSynchroMode=1\nHourOffset=0\nTimeDiscret=0\n";
  if (mode != kEventsOff) settings += "EventCode=7301\nEventServer=127.0.0.1:" + std::to_string(port) + "\n";
  gnss_bench::Host host(settings);
  timedrvgnss::TProjectLibrary library(&host, nullptr);
  auto& queue = platform::MessageQueue::ForCurrentThread();
  if (mode == kServerUp) queue.PumpUntil([] { return ESClientConnected(); }, 3000);
  if (mode == kServerGone) queue.PumpUntil([] { return false; }, 300);  // attempts have failed

  const std::string rmc = Rmc();
  const auto* bytes = reinterpret_cast<const uint8_t*>(rmc.data());
  for (auto _ : state) {
    clock.Advance(1000);
    clock.SetNow(target + 4500 * platform::kOneMs);  // 4.5 s ahead: every sentence sets the clock
    const size_t before = clock.Sets().size();
    const auto start = std::chrono::steady_clock::now();
    library.ReceiveBytes(bytes, rmc.size(), 0);
    const auto end = std::chrono::steady_clock::now();
    if (clock.Sets().size() != before + 1) {
      state.SkipWithError("the sentence set no clock");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    queue.ProcessMessages(0);  // the library's sockets and timers, outside the measured path
  }
  if (const auto* events = library.ClockEvents()) {
    state.counters["sent"] = static_cast<double>(events->Counts().Sent);
    state.counters["held"] = static_cast<double>(events->Counts().Held);
    state.counters["outages"] = static_cast<double>(events->Counts().Outages);
  }
}
BENCHMARK(BM_ClockSettingPath)
    ->ArgName("server")  // 0 events off, 1 server up, 2 server gone
    ->Arg(kEventsOff)
    ->Arg(kServerUp)
    ->Arg(kServerGone)
    ->UseManualTime()
    ->Iterations(1500)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
