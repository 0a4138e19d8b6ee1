#include "platform/time_service_probe.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace platform {
namespace {

const char* const kTimesyncd = "systemd-timesyncd";
// Written by systemd-timesyncd once it has synchronised the clock (systemd 239 and later).
const char* const kTimesyncdSynchronisedFlag = "/systemd/timesync/synchronized";
// Daemons that keep the clock on their own as long as they run; ntpd covers both the reference
// and the OpenBSD implementation, which share the process name.
const char* const kClockDaemons[] = {"chronyd", "ntpd"};
// The kernel keeps 15 characters of a command name (TASK_COMM_LEN less the NUL).
constexpr size_t kCommNameLength = 15;

bool IsProcessId(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// The command names (comm) of every process that /proc shows.
std::set<std::string> RunningCommands(const std::string& procRoot) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
    const std::string pid = it->path().filename().string();
    if (!IsProcessId(pid)) continue;
    std::ifstream comm(it->path() / "comm");
    std::string name;
    if (comm && std::getline(comm, name)) names.insert(name);
  }
  return names;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string OtherTimeService(const TimeServiceRoots& roots) {
  const std::set<std::string> running = RunningCommands(roots.proc);
  const std::string timesyncdComm = std::string(kTimesyncd).substr(0, kCommNameLength);
  if (running.count(timesyncdComm) && Exists(roots.run + kTimesyncdSynchronisedFlag)) return kTimesyncd;
  for (const char* daemon : kClockDaemons) {
    if (running.count(daemon)) return daemon;
  }
  return "";
}

std::string OtherTimeServiceWarning(const std::string& service) {
  return "Внимание: часы компьютера уже подстраивает служба " + service +
         "; две программы, устанавливающие одни часы, мешают друг другу. Отключите одну из них.";
}

}  // namespace platform
