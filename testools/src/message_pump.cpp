/*
 * Serves the message loop through a replaceable, process-wide pump function, and falls back to the
 * calling thread's platform queue when none is installed. A false result from serving means the
 * loop is shut down, and ServeMessagesUntil stops waiting when it sees one.
 */
#include "testools/message_pump.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/message_queue.h"

namespace testools {

namespace {

std::mutex& PumpLock() {
  static std::mutex lock;
  return lock;
}
MessagePump& InstalledPump() {
  static MessagePump pump;
  return pump;
}

}  // namespace

void SetMessagePump(MessagePump pump) {
  std::lock_guard lock(PumpLock());
  InstalledPump() = std::move(pump);
}

bool ServeMessages(int pollMs) {
  // The pump is copied under the lock and called outside it, so a pump may itself call
  // SetMessagePump without blocking.
  MessagePump pump;
  {
    std::lock_guard lock(PumpLock());
    pump = InstalledPump();
  }
  return pump ? pump(pollMs) : ServePlatformQueue(pollMs);
}

bool ServePlatformQueue(int pollMs) {
  if (platform::MessageQueue* queue = platform::MessageQueue::CurrentOrNull()) {
    if (queue->IsShutDown()) return false;
    queue->ProcessMessages(pollMs);
    return true;
  }
  // A thread without a queue just sleeps for the poll time.
  std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  return true;
}

bool ServeMessagesUntil(const std::function<bool()>& done, int limitMs) {
  constexpr int kPollMs = 10;  // how often the condition is looked at
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    // Past the deadline the condition is checked once more; with limitMs 0 that check is all that
    // happens.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    if (!ServeMessages(kPollMs)) return false;
  }
  return true;
}

}  // namespace testools
