// Tempora, the time service shell.
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tempora/dll_utils.h"
#include "tempora/main_icon.h"
#include "tempora/main_mdi.h"
#include "tempora/module_discovery.h"
#include "platform/message_queue.h"
#include "platform/run_mode.h"
#include "platform/system_journal.h"
#include "platform/termination_signal.h"
#include "platform/user_files.h"
#include "platform/version_note.h"
#include "platform_qt/guarded_application.h"

TESSARO_VERSION_NOTE_COMPANY("Tempora", "1.1.0.0", "Tempora, служба синхронизации времени", "© Korvex", "Korvex");

int main(int argc, char** argv) {
  // SIGTERM/SIGINT become a close request, so the modules are released and the log written.
  const int signalFd = platform::OpenTerminationSignalFd();
  // The command line as given: the application object takes its own options (-title, -style,
  // ...) out of argv, and "the first argument" means the first one the user wrote.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Without a display (or as a service) the shell runs its modules without windows; the Qt
  // platform is chosen before the application object exists.
  const platform::RunMode mode = platform::DecideRunMode(arguments);
  platform::ApplyRunMode(mode);
  const std::string settingsFolder = mode.service ? platform::ServiceSettingsFolder() : "";
  if (mode.headless) {
    const std::string ini =
        (settingsFolder.empty() ? platform::SettingsFolder(platform::ProgramFolder()) : settingsFolder) + "/Tempora.ini";
    if (::access(ini.c_str(), R_OK) != 0) {
      platform::SystemJournalLine(platform::MissingSettingsLine("tempora", ini));
      return platform::kExitMissingSettings;
    }
  }

  platform_qt::GuardedApplication app(argc, argv);
  app.setApplicationName(QString::fromUtf8("Синхронизация времени"));
  // Docks and task bars match the window to its launcher (packaging/desktop/tessaro-tempora.desktop).
  app.setDesktopFileName(QStringLiteral("tessaro-tempora"));
  app.setWindowIcon(tempora::MakeMainIcon());
  app.setQuitOnLastWindowClosed(false);  // the close sequence decides when the shell ends

  // Declared after the application and before the window, so destroyed the other way round:
  // the window first, then the module libraries are unloaded, then the application goes.
  // Modules that own Qt objects get an application object for their last destructors.
  tempora::DlopenLoader loader;
  tempora::TDLLCache cache(loader);

  tempora::TMainFormSetup setup;
  setup.ProgramFolder = platform::ProgramFolder();
  // No bar and no tray without windows: the command line's display keywords are not read.
  setup.Arguments = mode.headless ? std::vector<std::string>{} : mode.arguments;
  setup.SettingsFolder = settingsFolder;
  if (mode.service) setup.LogFolder = platform::ServiceLogFolder();
  setup.Cache = &cache;
  setup.LoadModulesLater = true;
  auto form = std::make_unique<tempora::TMainForm>(std::move(setup));

  // The signal watch is live before any module runs code, so a module that serves events
  // while it starts (a dialog, a wait loop) sees the shell close on request.
  auto& queue = platform::MessageQueue::ForCurrentThread();
  const auto signalWatch = signalFd < 0 ? 0 : queue.Watch(signalFd, platform::MessageQueue::kReadable, [&](uint32_t) {
    if (platform::ConsumeTerminationSignal(signalFd) != 0) form->close();
  });
  form->LoadModules();
  platform::SystemJournalLine("tempora: начало работы" + std::string(mode.service ? " (служба)" : mode.headless ? " (без окон)" : "") +
                              "; настройки " + form->Host().IniPath + "; модулей: " +
                              std::to_string(form->Libraries().Libraries.size()));
  if (!mode.headless) form->show();
  app.exec();
  if (signalWatch != 0) queue.Unwatch(signalWatch);
  form.reset();
  cache.UnloadAll();
  platform::SystemJournalLine("tempora: окончание работы, модули освобождены");
  return 0;
}
