// Tavor, the device module program.
#include <unistd.h>

#include <QApplication>

#include "main_window.h"
#include "platform/message_queue.h"
#include "platform/registry.h"
#include "platform/run_mode.h"
#include "platform/system_journal.h"
#include "platform/system_lock.h"
#include "platform/single_instance.h"
#include "platform/termination_signal.h"
#include "platform/time_service_probe.h"
#include "platform/version_note.h"
#include "platform_qt/guarded_application.h"
#include "settings_dialog.h"
#include "tavor/clock_events.h"
#include "tavor/settings.h"
#include "tavor/tavor.h"
#include "tray_icons.h"

TESSARO_VERSION_NOTE_COMPANY("Tavor", "1.0.0.0", "Программный модуль Тавор", "© Korvex", "Korvex");

int main(int argc, char** argv) {
  // SIGTERM/SIGINT close the window in order (end line logged, settings saved). Blocked first,
  // so that no thread started later takes them.
  const int signalFd = platform::OpenTerminationSignalFd();
  // Without a display (or as a service) no window and no tray; a service reads the registry in
  // its settings folder. Decided before the settings are read and before Qt starts.
  const platform::RunMode mode = platform::DecideRunMode(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  platform::ApplyRunMode(mode);
  if (mode.headless) {
    const std::string hive = platform::HivePath(platform::HKEY_LOCAL_MACHINE);
    if (::access(hive.c_str(), R_OK) != 0) {
      platform::SystemJournalLine(platform::MissingSettingsLine("tavor", hive));
      return platform::kExitMissingSettings;
    }
  }
  // Then, before anything else: the settings record and the one link to the device.
  tavor::TSettings settings;
  tavor::LoadSettings(settings);
  // A service without a log folder of its own writes its daily logs with the other services'.
  if (mode.service && settings.LogFolder.empty()) settings.LogFolder = platform::ServiceLogFolder() + "/";
  tavor::TTavor link;
  int result = 0;
  {
    // One instance per user session: a second start brings the first window forward and ends.
    platform::SingleInstance instance(tavor_app::kCaption);
    if (instance.AnotherInstanceRunning()) {
      instance.RequestActivation();
      tavor::SaveSettings(settings);
      return 0;
    }
    // One program drives the device per machine: a tavor of another user's session or the
    // service holds this lock, and this one ends without touching the port.
    platform::SystemLock device("tavor");
    if (device.HeldByAnother()) {
      platform::SystemJournalLine("tavor: устройством Тавор уже управляет другой экземпляр программы на этой машине "
                                  "(служба или сеанс другого пользователя, блокировка " + device.Path() +
                                  "); этот экземпляр завершается");
      return 1;
    }
    if (!device.Held())
      platform::SystemJournalLine("tavor: общая блокировка " + device.Path() + " недоступна (" + device.Failure() +
                                  "); второй экземпляр другого пользователя не будет замечен");
    platform_qt::GuardedApplication app(argc, argv);
    app.setApplicationName(QString::fromUtf8(tavor_app::kCaption));
    // Docks and task bars match the window to its launcher (packaging/desktop/tessaro-tavor.desktop).
    app.setDesktopFileName(QStringLiteral("tessaro-tavor"));
    app.setWindowIcon(tavor_app::ClockIcon());
    // The window hides in the tray; only "Выход" or closing it ends the program.
    app.setQuitOnLastWindowClosed(false);
    tavor_app::TfrmTavorSettings dialog;
    // The system's process table: the window warns when another service keeps the clock.
    tavor_app::TfrmTavor window(settings, link, dialog, tavor::CurrentTimeZoneState, platform::TimeServiceRoots{});
    instance.OnActivate([&](const std::string&) { window.actFromTray->trigger(); });
    // Clock events to the event server when the registry asks for them.
    tavor::TTavorClockEvents clockEvents(link, tavor::LoadEventSettings(), [&](const std::string& line) {
      window.Controller().AddLogLine(line, tavor::kWindowLine);
    });
    auto& queue = platform::MessageQueue::ForCurrentThread();
    const auto signalWatch = signalFd < 0 ? 0 : queue.Watch(signalFd, platform::MessageQueue::kReadable, [&](uint32_t) {
      if (platform::ConsumeTerminationSignal(signalFd) != 0) window.close();
    });
    window.Run(mode.headless);
    result = app.exec();
    if (signalWatch != 0) queue.Unwatch(signalWatch);
  }
  // Saved once more at the very end.
  tavor::SaveSettings(settings);
  return result;
}
