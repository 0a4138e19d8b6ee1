// The plug-in's export: ProjectLibInit creates the single library object on the first call and
// hands out its interface. The object lives until the library file is unloaded.
#include <QCoreApplication>
#include <exception>
#include <stdexcept>

#include "contract/module_contract.h"
#include "module_ui.h"
#include "platform/exception_handler.h"
#include "platform_qt/queue_bridge.h"
#include "platform/time_service_probe.h"
#include "timedrvgnss/project_library.h"

namespace {

// This library carries its own copy of the platform layer, so its message queue (where the
// port's events arrive) is served from the shell's Qt loop by its own bridge.
struct ModuleState {
  platform_qt::MessageQueueBridge* bridge = nullptr;
  timedrvgnss_plugin::TGnssModuleUi* ui = nullptr;
  timedrvgnss::TProjectLibrary* library = nullptr;

  ~ModuleState() {
    platform::SetExceptionHandler({});
    delete library;
    delete ui;
    if (QCoreApplication::instance()) delete bridge;  // a notifier outlives no application
  }
} g_state;

}  // namespace

extern "C" __attribute__((visibility("default"))) void ProjectLibInit(IMainProjectForm* Host, IHostApplication* App,
                                                                      IProjectLib** Lib) {
  if (!Lib) return;
  *Lib = nullptr;
  try {
    if (!g_state.library) {
      if (!g_state.bridge && QCoreApplication::instance()) g_state.bridge = new platform_qt::MessageQueueBridge();
      g_state.ui = new timedrvgnss_plugin::TGnssModuleUi(App);
      // What escapes this library's own queue (served by its bridge) goes to the shell's log too,
      // not to this copy of the platform layer's default (stderr).
      if (App) platform::SetExceptionHandler([App](const std::exception_ptr& error) { App->HandleException(error); });
      g_state.library = new timedrvgnss::TProjectLibrary(Host, g_state.ui, {}, platform::TimeServiceRoots{});
    }
    g_state.library->AddRef();
    *Lib = g_state.library;
  } catch (...) {
    *Lib = nullptr;
  }
}
