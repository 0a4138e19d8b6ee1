// Hive files: where they live, and locked, crash-safe reading and writing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/registry.h"
#include "platform/user_files.h"

namespace platform {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

bool IsWritableDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

// A folder with the set-group-ID bit is shared by a group (the machine-wide hive folder of an
// installation): the files we create there must stay writable for the other members, whatever
// this process's umask says.
// Group-only: the machine hive holds secrets (Tavor's password) that other users must not read.
constexpr mode_t kSharedFileMode = 0660;
constexpr mode_t kPrivateFileMode = 0644;

bool IsGroupSharedFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISGID) != 0;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// `mode` for the folders it creates (before the umask).
void MakeRegistryFolders(const std::string& path, mode_t mode = 0777) {
  if (path.empty() || path == "/" || path == ".") return;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return;
  MakeRegistryFolders(ParentOf(path), mode);
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
    throw ERegistryException("Cannot create the registry folder '" + path + "': " + ErrnoText(errno));
  }
}

// Closes a descriptor (and so drops its flock) on scope exit.
class FdGuard {
 public:
  explicit FdGuard(int fd = -1) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Another member of the group must be able to open our lock file for writing.
void ShareWithGroup(int fd, const std::string& folder) {
  struct stat st {};
  if (!IsGroupSharedFolder(folder) || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;
  if ((st.st_mode & 0777) != kSharedFileMode) ::fchmod(fd, kSharedFileMode);
}

void LockFd(int fd, int op) {
  while (::flock(fd, op) != 0) {
    if (errno != EINTR) throw ERegistryException("Cannot lock the registry: " + ErrnoText(errno));
  }
}

// The whole file, or nothing when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    throw ERegistryException("Cannot read '" + path + "': " + ErrnoText(errno));
  }
  FdGuard guard(fd);
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ERegistryException("Cannot read '" + path + "': " + ErrnoText(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return true;
}

RegKey ParseHive(const std::string& text, HKEY root, const std::string& path) {
  RegKey tree;
  const RegText parsed = ParseRegText(text, path);
  for (const RegTextSection& section : parsed.sections) {
    if (section.root != root) {
      throw ERegistryParseError(path, section.line,
                                std::string("key of ") + RootKeyName(section.root) + " in the " +
                                    RootKeyName(root) + " hive");
    }
  }
  ApplyRegText(parsed, root, tree);
  return tree;
}

void WriteAll(int fd, const std::string& data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ERegistryException("Cannot write '" + path + "': " + ErrnoText(errno));
    }
    done += static_cast<size_t>(n);
  }
}

// Write a temporary file beside the target, flush it, rename it over the target and flush the
// folder: a crash at any point leaves either the old or the new file, never a mix.
void ReplaceFileAtomically(const std::string& path, const std::string& data) {
  const std::string folder = ParentOf(path);
  std::string temp = folder + "/." + path.substr(folder.size() + 1) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw ERegistryException("Cannot write '" + path + "': " + ErrnoText(errno));
  try {
    FdGuard guard(fd);
    struct stat st {};
    mode_t mode = IsGroupSharedFolder(folder) ? kSharedFileMode : kPrivateFileMode;
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    ::fchmod(fd, mode);
    WriteAll(fd, data, path);
    if (::fsync(fd) != 0) throw ERegistryException("Cannot write '" + path + "': " + ErrnoText(errno));
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw ERegistryException("Cannot replace '" + path + "': " + ErrnoText(err));
  }
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

}  // namespace

std::string MachineRegistryFolder() {
  if (const char* dir = std::getenv("TESSARO_MACHINE_REGISTRY_DIR"); dir && *dir) return dir;
  return kDefaultMachineRegistryFolder;
}

std::string UserRegistryFolder() { return ConfigHome() + "/tessaro/registry"; }

std::string RegistryFolder(HKEY root) {
  if (const char* dir = std::getenv("TESSARO_REGISTRY_DIR"); dir && *dir) return dir;
  if (root == HKEY_CURRENT_USER) return UserRegistryFolder();
  // The machine's hives stay the machine's even for a user who may not change them: such a write
  // fails naming the group (HiveFile::Update) instead of landing unseen in the user's folder.
  const std::string machine = MachineRegistryFolder();
  struct stat st {};
  if (::stat(machine.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return machine;
  return UserRegistryFolder();
}

std::string HivePath(HKEY root) { return RegistryFolder(root) + "/" + RootKeyShortName(root) + ".reg"; }

std::string MachineRegistryRefusal(const std::string& folder, HKEY root, bool write) {
  return std::string("The machine registry folder '") + folder + "' is not " + (write ? "writable" : "readable") +
         " for this user: only root and members of group tessaro may " + (write ? "change " : "read ") +
         RootKeyName(root) + " (an administrator adds a user with 'usermod -aG tessaro USER'; it takes effect at the next login)";
}

HiveFile::HiveFile(HKEY root) : root_(root), path_(HivePath(root)) {}

bool HiveFile::InMachineFolder() const {
  return root_ != HKEY_CURRENT_USER && ParentOf(path_) == MachineRegistryFolder();
}

RegKey HiveFile::Load() const {
  // Writers replace the file by rename, so a reader always sees a whole file; the shared lock
  // still keeps it from reading in the middle of somebody's read-modify-write.
  const std::string lockPath = path_ + ".lock";
  int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  FdGuard guard(fd);
  if (fd >= 0) ShareWithGroup(fd, ParentOf(path_));
  if (fd >= 0) LockFd(fd, LOCK_SH);
  std::string text;
  if (InMachineFolder() && ::access(ParentOf(path_).c_str(), R_OK | X_OK) != 0 && errno == EACCES) {
    throw ERegistryException(MachineRegistryRefusal(ParentOf(path_), root_, false));
  }
  if (!ReadWholeFile(path_, text)) return RegKey();
  return ParseHive(text, root_, path_);
}

void HiveFile::Update(const std::function<bool(RegKey& tree)>& change) {
  const std::string folder = ParentOf(path_);
  if (InMachineFolder() && !IsWritableDir(folder)) throw ERegistryException(MachineRegistryRefusal(folder, root_, true));
  // The user's own registry is private to the user, as the rest of the user's configuration folder.
  MakeRegistryFolders(folder, folder == UserRegistryFolder() ? 0700 : 0777);
  const std::string lockPath = path_ + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw ERegistryException("Cannot lock '" + lockPath + "': " + ErrnoText(errno));
  FdGuard guard(fd);
  ShareWithGroup(fd, folder);
  LockFd(fd, LOCK_EX);
  // Re-read under the lock: another process may have written since our last look.
  std::string text;
  RegKey tree;
  if (ReadWholeFile(path_, text)) tree = ParseHive(text, root_, path_);
  if (!change(tree)) return;
  ReplaceFileAtomically(path_, FormatHive(tree, root_));
}

bool HiveFile::Writable() const {
  std::string folder = ParentOf(path_);
  struct stat st {};
  while (::stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT || folder == "/" || folder == ".") return false;
    folder = ParentOf(folder);
  }
  if (::access(folder.c_str(), W_OK) != 0) return false;
  return ::access(path_.c_str(), F_OK) != 0 || ::access(path_.c_str(), W_OK) == 0;
}

}  // namespace platform
