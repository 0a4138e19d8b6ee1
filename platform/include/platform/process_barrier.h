#pragma once
// A memory barrier run on every thread of this process at once (the kernel's membarrier). It
// lets the frequent side of a handshake between threads do without a barrier of its own: the
// rare side pays for both.
namespace platform {

// Whether the process barrier can be used; the first call registers the process for it.
// Thread-safe.
bool ProcessBarrierAvailable();
// Returns once every thread of the process has passed a full memory barrier. Only after
// ProcessBarrierAvailable() answered true.
void ProcessBarrier();

}  // namespace platform
