// A module for the shell-with-module tests that shows the shell's own clock: on loading and a
// few times a second it hands the shell an exception, which the shell writes to its log stamped with its
// clock, and the message carries the real clock's local time in the same form. It offers the
// shell nothing else.
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "contract/module_contract.h"

namespace {

std::string RealLocalStamp() {
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d %d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return stamp;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ProjectLibInit(IMainProjectForm*, IHostApplication* App,
                                                                      IProjectLib** Lib) {
  *Lib = nullptr;
  if (!App || !App->MainWindow()) return;
  auto probe = [App] {
    App->HandleException(std::make_exception_ptr(std::runtime_error("clock probe, real time " + RealLocalStamp())));
  };
  // Once now, before the modules loaded after this one (in name order) have started.
  probe();
  // Owned by the main window, so it is gone before the shell unloads this library.
  auto* timer = new QTimer(App->MainWindow());
  QObject::connect(timer, &QTimer::timeout, probe);
  timer->start(300);
}
