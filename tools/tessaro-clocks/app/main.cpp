// tessaro-clocks: the installation's clocks at a glance, from the clock events of the GNSS
// module and Tavor. A window with the table and the chart, or the table as text.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "EventLink.h"
#include "clock_table.h"
#include "clocks_window.h"
#include "event_recording.h"
#include "live_events.h"
#include "platform/clock.h"
#include "table_text.h"

namespace {

// Defaults apply when no option overrides them; staleMinutes starts at the table's default in
// minutes, for example 2/24 day * 1440 = 120 minutes.
struct TOptions {
  std::string server;      // "" the installation's default connection
  int32_t eventCode = 0;   // 0: any
  double staleMinutes = clocks::kDefaultStaleAfterDays * 1440;
  std::string replay, record, screenshot;
  bool text = false, watch = false, offline = false;
  double listenSeconds = 5;
};

void Usage() {
  std::fputs(
      "usage: tessaro-clocks [--server HOST[:PORT]] [--code N] [--stale MINUTES]\n"
      "                      [--replay FILE] [--record FILE] [--offline]\n"
      "                      [--text [--listen SECONDS] | --text --watch] [--screenshot FILE.png --listen SECONDS]\n"
      "  --text      print the table after listening --listen seconds (default 5)\n"
      "  --watch     with --text: print it again every second, in place, until interrupted\n"
      "  --replay    read a recorded stream first; --record appends every event received\n"
      "  --offline   no event server: only what --replay brings\n",
      stderr);
}

// Returns false on an unknown option, on an option whose value is missing, or on --watch without
// --text; main then prints usage and exits with 2.
bool ParseOptions(int argc, char** argv, TOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Consumes the next argument as the option's value; at the end of argv it returns false and
    // the option falls through to the final `return false`.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--server" && value(o.server)) continue;
    if (a == "--replay" && value(o.replay)) continue;
    if (a == "--record" && value(o.record)) continue;
    if (a == "--screenshot" && value(o.screenshot)) continue;
    if (a == "--code" && value(v)) { o.eventCode = std::atoi(v.c_str()); continue; }
    // A non-positive --stale fails its `continue`, matches none of the later checks and so ends
    // parsing with false; --listen accepts zero but not a negative value.
    if (a == "--stale" && value(v)) { o.staleMinutes = std::atof(v.c_str()); if (o.staleMinutes > 0) continue; }
    if (a == "--listen" && value(v)) { o.listenSeconds = std::atof(v.c_str()); if (o.listenSeconds >= 0) continue; }
    if (a == "--text") { o.text = true; continue; }
    if (a == "--watch") { o.watch = true; continue; }
    if (a == "--offline") { o.offline = true; continue; }
    return false;
  }
  return !o.watch || o.text;
}

// Lines that do not parse are skipped silently; only a file that cannot be opened is an error. The
// same event code filter as the live subscription applies, so a replay and a live run accept the
// same events.
bool Replay(const std::string& path, clocks::TClockTable& table, int32_t eventCode) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
    if (const auto r = clocks::ParseRecordedLine(line)) table.AddRaw(r->Fields, r->Arrival, eventCode);
  return true;
}

// Either listens for listenSeconds and prints once, or with --watch redraws every second forever.
// Offline, the one-shot form prints at once, since there is nothing to wait for.
int RunText(const TOptions& o, clocks::TClockTable& table) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(o.listenSeconds * 1000));
  if (!o.watch) {
    while (!o.offline && std::chrono::steady_clock::now() < until) ESProcessMessages(100);
    std::fputs(clocks::FormatTable(table.Rows(platform::Now())).c_str(), stdout);
    return 0;
  }
  for (;;) {
    // Home, clear to the end: the table is drawn again in place.
    std::fputs(("\x1b[H\x1b[J" + clocks::FormatTable(table.Rows(platform::Now()))).c_str(), stdout);
    std::fflush(stdout);
    const auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < next) {
      // Offline there is no queue to serve, so the loop only sleeps between redraws.
      if (o.offline) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      else ESProcessMessages(100);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  TOptions o;
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  // The option is in minutes, the table wants days: 120 / 1440 gives 0.0833 days.
  clocks::TClockTable table(o.staleMinutes / 1440);
  if (!o.replay.empty() && !Replay(o.replay, table, o.eventCode)) {
    std::fprintf(stderr, "tessaro-clocks: cannot read %s\n", o.replay.c_str());
    return 1;
  }
  std::unique_ptr<clocks::TLiveEvents> live;
  // The subscription is made before either mode starts, so the text and window paths both receive
  // live events; with --offline the table holds only the replayed stream.
  if (!o.offline) live = std::make_unique<clocks::TLiveEvents>(table, o.server, o.eventCode, o.record);
  // With --text the program returns here, so --screenshot only takes effect for the window.
  if (o.text) return RunText(o, table);

  QApplication app(argc, argv);
  clocks_app::TClocksWindow window(table);
  // libEventLink's queue is served from the Qt loop.
  QSocketNotifier notifier(ESMessageQueueHandle(), QSocketNotifier::Read);
  // Every time the queue's descriptor becomes readable, the pending messages are handled without
  // waiting, so OnEvent runs on the Qt thread.
  QObject::connect(&notifier, &QSocketNotifier::activated, [] { ESProcessMessages(0); });
  window.show();
  if (!o.screenshot.empty()) {
    // After listenSeconds the window is refreshed, grabbed and saved, and the application ends
    // with 0 on success or 1 if the file cannot be written.
    QTimer::singleShot(static_cast<int>(o.listenSeconds * 1000), &app, [&] {
      window.Refresh();
      const bool saved = window.grab().save(QString::fromStdString(o.screenshot));
      if (!saved) std::fprintf(stderr, "tessaro-clocks: cannot write %s\n", o.screenshot.c_str());
      app.exit(saved ? 0 : 1);
    });
  }
  const int result = app.exec();
  // Disconnects and closes the recording before the notifier, window and application are
  // destroyed, instead of after them as declaration order would have it.
  live.reset();
  return result;
}
