#pragma once
// Whether a window export may show a window: only with the program's QApplication, and only on
// its thread (widgets made anywhere else abort the program or corrupt the application's state).
// Without it an export answers its "not done" value and shows nothing.
#include <QApplication>
#include <QThread>

namespace testools::boundary {

inline bool WindowsCanBeShown() {
  const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  return app != nullptr && app->thread() == QThread::currentThread();
}

}  // namespace testools::boundary
