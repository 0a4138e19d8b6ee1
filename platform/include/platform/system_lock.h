#pragma once
// One holder per machine, whoever runs it: a program that drives a device takes this lock, so
// that the same program in a user's session and as a system service (another user) never
// drive the device together. An flock on a file with a fixed name in the machine's lock folder;
// the kernel frees it when the holder ends, however it ends.
//
// Across users: the file is made readable by all (0644) by whoever comes first, and later
// holders open it read-only (an flock needs no write access), without O_CREAT and without
// following links, so a sticky world-writable folder's protections do not refuse them.
#include <string>

namespace platform {

class SystemLock {
 public:
  // Tries to take `name` (a file-name-safe word) in `folder`; DefaultFolder() when empty.
  explicit SystemLock(const std::string& name, const std::string& folder = {});
  ~SystemLock();
  SystemLock(const SystemLock&) = delete;
  SystemLock& operator=(const SystemLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  // Not taken because another process holds it (not because the folder cannot be used).
  bool HeldByAnother() const { return failure_ == kBusy; }
  // Why the lock was not taken: "" when held, else kBusy (another process holds it) or the
  // system's error text (a folder that cannot be used).
  const std::string& Failure() const { return failure_; }
  const std::string& Path() const { return path_; }

  // $TESSARO_LOCK_DIR (tests), else /run/lock, else /tmp.
  static std::string DefaultFolder();
  static constexpr const char* kBusy = "busy";

 private:
  std::string path_;
  std::string failure_;
  int fd_ = -1;
};

}  // namespace platform
