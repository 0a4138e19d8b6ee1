#include "platform/process_barrier.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace platform {

namespace {

long Membarrier(int command) { return syscall(__NR_membarrier, command, 0, 0); }

bool Register() {
  const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
  if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
  return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

}  // namespace

bool ProcessBarrierAvailable() {
  static const bool available = Register();
  return available;
}

void ProcessBarrier() {
  // The call is a full barrier for this thread too (the kernel's, before and after); these keep
  // the compiler from moving memory accesses across it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  // Registered, so it cannot fail but for a kernel fault: going on then would break the
  // handshakes that rely on it.
  if (Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0) std::abort();
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace platform
