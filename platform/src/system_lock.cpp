#include "platform/system_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr mode_t kLockFileMode = 0644;  // everyone may open it to take the lock

bool UsableFolder(const char* folder) {
  struct stat st {};
  return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder, W_OK | X_OK) == 0;
}

}  // namespace

std::string SystemLock::DefaultFolder() {
  if (const char* given = std::getenv("TESSARO_LOCK_DIR"); given && given[0] == '/') return given;
  // The folder every user and every service shares (a service's private /tmp is not shared).
  if (UsableFolder("/run/lock")) return "/run/lock";
  return "/tmp";
}

SystemLock::SystemLock(const std::string& name, const std::string& folder) {
  path_ = (folder.empty() ? DefaultFolder() : folder) + "/tessaro-" + name + ".lock";
  // An existing file first (made by another user, perhaps), then a new one of our own.
  int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
    if (fd >= 0) ::fchmod(fd, kLockFileMode);  // whatever the umask
    else if (errno == EEXIST) fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    failure_ = std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure_ = "not a regular file";
    ::close(fd);
    return;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    failure_ = errno == EWOULDBLOCK ? kBusy : std::strerror(errno);
    ::close(fd);
    return;
  }
  fd_ = fd;
}

SystemLock::~SystemLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
