#pragma once
// What the EventLink network benchmarks share: an es-server on a thread of the process, a
// private registry folder that points the library at it, and a bare loopback socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "es_server_thread.h"
#include "platform/registry.h"

namespace netbench {

// Binds the calling thread to the processor the variable names (unset or not a number: left
// free). On a shared machine, pinning the server and the client to different processors keeps
// the scheduler from putting both on one while the other runs someone else's work.
inline void PinThreadFromEnvironment(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return;
  char* end = nullptr;
  const long cpu = std::strtol(value, &end, 10);
  if (*end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(static_cast<int>(cpu), &set);
  sched_setaffinity(0, sizeof set, &set);  // 0: the calling thread
}

// ESBENCH_SERVER_CPU pins the server's thread, ESBENCH_CLIENT_CPU the thread that first asks
// for the server (the benchmark's own).
inline esserver::TEsServerThread& Server() {
  static esserver::TEsServerThread* server = [] {
    esserver::ServerOptions options;
    options.port = 0;
    options.protocolPort = -1;
    auto* s = new esserver::TEsServerThread(options);
    std::string error;
    if (!s->Start(error)) std::abort();
    s->Run([](esserver::TEsServer&) { PinThreadFromEnvironment("ESBENCH_SERVER_CPU"); });
    PinThreadFromEnvironment("ESBENCH_CLIENT_CPU");
    return s;
  }();
  return *server;
}

// A registry folder of this process's own (removed by the destructor) whose EventServer key
// names `port`; `clientBufSize` > 0 also sets ClientBufSize. Recreate the pool afterwards.
class ScopedRegistry {
 public:
  explicit ScopedRegistry(int port, int32_t clientBufSize = 0)
      : dir_(std::filesystem::temp_directory_path() / ("eventlink-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(dir_);
    setenv("TESSARO_REGISTRY_DIR", dir_.c_str(), 1);
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    reg.OpenKey("\\Software\\Korvex\\EventServer", true);
    reg.WriteInteger("ServerPort", port);
    if (clientBufSize > 0) reg.WriteInteger("ClientBufSize", clientBufSize);
  }
  ~ScopedRegistry() { std::filesystem::remove_all(dir_); }
  ScopedRegistry(const ScopedRegistry&) = delete;
  ScopedRegistry& operator=(const ScopedRegistry&) = delete;

 private:
  std::filesystem::path dir_;
};

// A blocking loopback connection to `port` without Nagle's delay; -1 on failure.
inline int ConnectRaw(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline void SendAll(int fd, const uint8_t* bytes, size_t count) {
  while (count > 0) {
    const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// This process's resident size in KB (VmRSS), 0 when unreadable.
inline int64_t ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtoll(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace netbench
