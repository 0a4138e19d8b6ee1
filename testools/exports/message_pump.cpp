// The library's waits in a Qt program: on the program's window thread they serve the Qt event
// loop, which also serves the program's platform message queue through its notifier. The
// library's own copy of the platform layer never sees the program's queue, so without this a
// waiting window thread would stop dispatching.
#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <thread>

#include "testools/message_pump.h"

namespace {

bool ServeWindowThread(int pollMs) {
  const QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() != app->thread()) return testools::ServePlatformQueue(pollMs);
  if (QCoreApplication::closingDown()) return false;
  QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no busy loop while nothing happens
  return true;
}

[[maybe_unused]] const bool kInstalledAtLoad = (testools::SetMessagePump(ServeWindowThread), true);

}  // namespace
