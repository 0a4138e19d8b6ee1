#pragma once
// Lets the process make no new descriptor while the object lives (the soft descriptor limit
// drops to 0); descriptors already open keep working. For tests of what a failed socket, timer
// or pipe does.
#include <sys/resource.h>

namespace test_support {

class NoNewDescriptors {
 public:
  NoNewDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit none = saved_;
    none.rlim_cur = 0;
    active_ = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
  }
  ~NoNewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  NoNewDescriptors(const NoNewDescriptors&) = delete;
  NoNewDescriptors& operator=(const NoNewDescriptors&) = delete;
  // False when the limit could not be lowered; the test should then skip.
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

}  // namespace test_support
