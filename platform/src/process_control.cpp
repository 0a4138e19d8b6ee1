#include "platform/process_control.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

// The C library keeps two real-time signals for itself and refuses to touch them, yet a caller's
// parent may have left one ignored, and an ignored signal survives exec. The kernel's own call
// puts it back to the default (the kernel's struct sigaction; no restorer is needed for
// SIG_DFL).
void DefaultReservedSignal(int signal) {
  struct {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
  } standard{SIG_DFL, 0, nullptr, 0};
  ::syscall(SYS_rt_sigaction, signal, &standard, nullptr, sizeof standard.mask);
}

std::string ResolvedPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string ExecutableOf(pid_t pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  const ssize_t size = ::readlink(link.c_str(), target, sizeof target - 1);
  if (size <= 0) return {};
  return std::string(target, static_cast<size_t>(size));
}

// Zombies and processes being torn down have ended already, whatever their entry says.
bool IsLive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state != 'Z' && state != 'X' && state != 'x';
}

// Writes errno into `fd` and ends the child without running the caller's exit handlers.
[[noreturn]] void FailChild(int fd) {
  const int error = errno;
  (void)!::write(fd, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

bool IsProcessOfProgram(pid_t pid, const std::string& program) {
  return pid > 0 && !program.empty() && ExecutableOf(pid) == ResolvedPath(program) && IsLive(pid);
}

pid_t FindProcessOfProgram(const std::string& program) {
  if (program.empty()) return 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  pid_t found = 0;
  const pid_t self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != 0 || pid <= 0 || pid == self) continue;
    if (IsProcessOfProgram(static_cast<pid_t>(pid), program)) {
      found = static_cast<pid_t>(pid);
      break;
    }
  }
  ::closedir(proc);
  return found;
}

bool AskProcessToEnd(pid_t pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

pid_t StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
  // The grandchild reports its id, or the errno of a failed start, through a pipe that closes
  // on a successful exec.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return 0;
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return 0;
  }
  if (child == 0) {
    ::close(report[0]);
    if (::setsid() < 0) FailChild(report[1]);
    const pid_t grandchild = ::fork();
    if (grandchild < 0) FailChild(report[1]);
    if (grandchild > 0) ::_exit(0);
    const pid_t self = ::getpid();
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) FailChild(report[1]);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      if (null > STDERR_FILENO) ::close(null);
    }
    // The program starts as from a shell: the caller's blocked and ignored signals (window
    // programs block SIGTERM to take it through their loop) would survive exec and make it deaf
    // to being asked to end. Dispositions first, so nothing pending reaches the caller's handlers.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal == SIGKILL || signal == SIGSTOP) continue;
      if (::sigaction(signal, &standard, nullptr) != 0) DefaultReservedSignal(signal);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int negated = -static_cast<int>(self);  // a negative number marks a process id
    (void)!::write(report[1], &negated, sizeof negated);
    ::execv(program.c_str(), argv.data());
    FailChild(report[1]);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t started = 0;
  int word = 0;
  ssize_t got = 0;
  while ((got = ::read(report[0], &word, sizeof word)) == static_cast<ssize_t>(sizeof word)) {
    if (word < 0) started = -word;  // the id; a later positive word is the exec's errno
    else started = 0;
  }
  ::close(report[0]);
  return started;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform
