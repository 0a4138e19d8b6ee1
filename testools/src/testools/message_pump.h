#pragma once
// How the library's waits serve the waiting thread meanwhile, so that a window thread that
// waits keeps dispatching its messages. By default a wait serves the thread's platform message
// queue when it has one and sleeps otherwise; the export layer installs a pump that also
// serves the Qt event loop of a program's window thread.
#include <functional>

namespace testools {

// Serves pending work for at most about `pollMs`; answers false when the waiting thread's
// program is shutting down, so the wait gives up.
using MessagePump = std::function<bool(int pollMs)>;

// Installs the pump for the whole library (an empty one restores the default).
void SetMessagePump(MessagePump pump);
bool ServeMessages(int pollMs);
// The default: the calling thread's platform queue, else a sleep.
bool ServePlatformQueue(int pollMs);

// Serves messages until `done` answers true or `limitMs` has passed; false when the limit
// passed first or the program is shutting down.
bool ServeMessagesUntil(const std::function<bool()>& done, int limitMs);

}  // namespace testools
