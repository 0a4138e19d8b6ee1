#include "platform/time_service_probe.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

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

// The arguments of a process (/proc/<pid>/cmdline, NUL-separated).
std::vector<std::string> CommandLine(const std::filesystem::path& processFolder) {
  std::ifstream file(processFolder / "cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(file, arg, '\0')) args.push_back(arg);
  return args;
}

// chronyd started with -x (or -Q) only reads the clock: a private daemon of tests or
// measurements, not an owner of the clock. Short options may be clustered ("-dx"); the letters
// after an option that takes a value are that value.
bool ChronydLeavesTheClock(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') continue;
    for (size_t k = 1; k < arg.size(); ++k) {
      const char option = arg[k];
      if (option == 'x' || option == 'Q') return true;
      if (std::string_view("fuFtLP").find(option) != std::string_view::npos) {
        if (k + 1 == arg.size()) ++i;  // the value is the next argument
        break;
      }
    }
  }
  return false;
}

// The command names (comm) of every process that /proc shows, but for clock daemons that were
// told to leave the clock alone.
std::set<std::string> RunningCommands(const std::string& procRoot) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
    const std::string pid = it->path().filename().string();
    if (!IsProcessId(pid)) continue;
    std::ifstream comm(it->path() / "comm");
    std::string name;
    if (!comm || !std::getline(comm, name)) continue;
    if (name == "chronyd" && ChronydLeavesTheClock(CommandLine(it->path()))) continue;
    names.insert(name);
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
