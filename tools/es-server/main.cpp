// es-server: a reference event server for tests, demos and installations that have none.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "es_server.h"

namespace {

// Self-pipe: signal handlers write one byte here and the queue reads it on the main thread, so the
// handlers do nothing but write.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int sig) {
  // SIGUSR1 means drop every client; SIGINT and SIGTERM both mean quit.
  const char c = sig == SIGUSR1 ? 'd' : 'q';
  // The result is ignored; with a non-blocking pipe, a full pipe just makes this write fail.
  [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

void Usage() {
  std::fputs(
      "usage: es-server [--port N] [--bind ADDRESS] [--protocol-port N|off] [--no-value-events]\n"
      "                 [--log] [--quiet] [--max-clients N] [--max-output-bytes N]\n"
      "                 [--max-unfinished-bytes N]\n"
      "  --port N            event port (default 2024)\n"
      "  --bind ADDRESS      listen address (default 127.0.0.1)\n"
      "  --protocol-port N   remote-protocol echo port (default 10100; off to disable)\n"
      "  --no-value-events   tell clients to send events as text packets\n"
      "  --log               one JSON line per received packet (default: one text line)\n"
      "  --quiet             no packet lines\n"
      "  --max-clients N     connections served at once (default 512); more are closed at once\n"
      "  --max-output-bytes N\n"
      "                      undelivered bytes per client (default 14980200); a client that\n"
      "                      does not read and lets more pile up is dropped\n"
      "  --max-unfinished-bytes N\n"
      "                      bytes held for packets still arriving, all clients together\n"
      "                      (default 29960400); the client that would pass it is dropped\n"
      "Packets the server cannot use, and events whose time has no calendar form, are ignored.\n"
      "Refusals and drops are logged on standard error; when accept runs out of descriptors the\n"
      "listening sockets rest for 250 ms at a time.\n"
      "SIGUSR1 or the command 'drop' on standard input closes every client connection;\n"
      "'stats' prints the counters, 'quit' (or SIGINT/SIGTERM) ends the server.\n",
      stderr);
}

// A positive count from the command line; anything else ends the program with the usage.
size_t ParseCount(const std::string& text) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  // The minus check is needed because strtoull accepts a leading sign and negates, so "-1" would
  // parse as a huge count; an empty string or trailing characters fail as well.
  if (text.empty() || *end != '\0' || v == 0 || text[0] == '-') {
    Usage();
    std::exit(2);
  }
  return static_cast<size_t>(v);
}

}  // namespace

int main(int argc, char** argv) {
  esserver::ServerOptions options;
  // Packet lines default to text; --log and --quiet override it, and the last one given wins.
  options.log = esserver::LogMode::Text;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the option's value and advances i; a missing value ends the program with status 2.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--port") options.port = std::atoi(next().c_str());
    else if (arg == "--bind") options.bindAddress = next();
    else if (arg == "--protocol-port") {
      const std::string v = next();
      // Zero is passed through and lets the kernel choose the echo port, which the startup line
      // then reports.
      options.protocolPort = v == "off" ? -1 : std::atoi(v.c_str());
    } else if (arg == "--no-value-events") options.valueEvents = false;
    else if (arg == "--log") options.log = esserver::LogMode::Json;
    else if (arg == "--quiet") options.log = esserver::LogMode::None;
    else if (arg == "--max-clients") options.limits.maxClients = ParseCount(next());
    else if (arg == "--max-output-bytes") options.limits.maxOutputBytes = ParseCount(next());
    else if (arg == "--max-unfinished-bytes") options.limits.maxUnfinishedBytes = ParseCount(next());
    else {
      Usage();
      // --help and -h reach this branch as unknown options but exit with 0.
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
  }

  // Created before any handler is installed, so a signal never writes to descriptor -1;
  // non-blocking so the drain loop below stops when the pipe is empty.
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  signal(SIGUSR1, OnSignal);
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // A write to a client that has gone would otherwise end the process.
  signal(SIGPIPE, SIG_IGN);

  auto& queue = platform::MessageQueue::ForCurrentThread();
  esserver::TEsServer server(options);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "es-server: %s\n", error.c_str());
    return 1;
  }
  // Port() shows the bound port, which differs from the option when 0 was asked for.
  std::fprintf(stderr, "es-server: listening on %s:%d", options.bindAddress.c_str(), server.Port());
  if (options.protocolPort >= 0) std::fprintf(stderr, ", remote protocol on %d", server.ProtocolPort());
  std::fprintf(stderr, "\n");

  bool quit = false;
  queue.Watch(g_signalPipe[0], platform::MessageQueue::kReadable, [&](uint32_t) {
    char c;
    // Drains every pending byte, so several signals between wake-ups are all handled; quit only
    // sets the flag the outer loop checks.
    while (read(g_signalPipe[0], &c, 1) == 1) {
      if (c == 'd') server.DropAll();
      else quit = true;
    }
  });
  std::string command;
  platform::MessageQueue::WatchId stdinWatch = 0;
  stdinWatch = queue.Watch(STDIN_FILENO, platform::MessageQueue::kReadable, [&](uint32_t) {
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    // Zero and an error both count as end of input.
    if (n <= 0) {
      // End of input: keep serving, stop reading.
      queue.Unwatch(stdinWatch);
      return;
    }
    // Input is buffered across reads, so a command split over two reads, such as "st" and then
    // "ats" with its newline, still matches; a line without a newline waits.
    command.append(buf, static_cast<size_t>(n));
    size_t eol;
    while ((eol = command.find('\n')) != std::string::npos) {
      const std::string line = command.substr(0, eol);
      command.erase(0, eol + 1);
      // Unknown lines are ignored; lines are compared whole, so trailing spaces or a carriage
      // return prevent a match.
      if (line == "drop") server.DropAll();
      else if (line == "quit") quit = true;
      else if (line == "stats") {
        const auto s = server.Stats();
        std::fprintf(stderr,
                     "clients %zu accepted %llu packets %llu events %llu data %llu dropped %llu refused %llu "
                     "not-routed %llu unfinished-bytes %zu\n",
                     s.clientsConnected, static_cast<unsigned long long>(s.clientsAccepted),
                     static_cast<unsigned long long>(s.packets), static_cast<unsigned long long>(s.events),
                     static_cast<unsigned long long>(s.data), static_cast<unsigned long long>(s.clientsDropped),
                     static_cast<unsigned long long>(s.clientsRefused), static_cast<unsigned long long>(s.notRouted),
                     s.unfinishedBytes);
      }
    }
  });
  while (!quit) queue.ProcessMessages(-1);
  // Reached once the command or signal that set quit has been handled; Stop then takes in what
  // clients already sent before closing them.
  server.Stop();
  return 0;
}
