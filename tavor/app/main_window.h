#pragma once
// TfrmTavor, the main window of the device module program: commands (menus, toolbar, tray
// menu), the parameters panel, the log pane and the status bar. It shows what the controller
// decides and forwards the operator's commands; it also is the tray for the link's balloons.
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <memory>
#include <optional>

#include "tavor/controller.h"
#include "tavor/tavor.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;

namespace tavor_app {

class TLogPane;
class TParametersPanel;
class TfrmTavorSettings;

inline constexpr const char* kCaption = "Программный модуль Тавор";

class TfrmTavor : public QMainWindow, public tavor::ITavorView, public tavor::ITrayNotifier {
 public:
  TfrmTavor(tavor::TSettings& settings, tavor::TTavor& link, TfrmTavorSettings& settingsDialog,
            tavor::TimeZoneStateSource timeZoneState = tavor::CurrentTimeZoneState,
            std::optional<platform::TimeServiceRoots> timeServices = std::nullopt);
  ~TfrmTavor() override;

  // Window creation steps that follow the constructor: tray or show, timer, schedule.
  // Headless: neither window nor tray is shown; the timer and the schedule run all the same.
  void Run(bool headless = false);

  // tavor::ITavorView
  void ShowCurrentTime(const std::string& text) override;
  void ShowSchedule(const std::string& text) override;
  void AppendLogLine(const std::string& line, int32_t maxLines) override;
  void StartTrayAnimation() override;
  void StopTrayAnimation() override;
  // tavor::ITrayNotifier
  void HideBalloon() override;
  void ShowBalloon(const std::string& title, tavor::BalloonIcon icon, const std::string& text, int timeoutMs) override;

  tavor::TTavorController& Controller() { return controller_; }
  TLogPane* LogPane() const { return logPane_; }
  TParametersPanel* Panel() const { return panel_; }
  QSystemTrayIcon* Tray() const { return tray_; }
  QLabel* ClockPane() const { return clockPane_; }
  QLabel* SchedulePane() const { return schedulePane_; }
  QTimer* MainTimer() const { return tmrMainTavor_; }
  // The last balloon asked for (title, text), also where no system tray exists.
  QString LastBalloon() const { return lastBalloon_; }

  QAction *actToTray, *actFromTray, *actInvertParametersBarStatus, *actSaveParameters, *actRepairParameters,
      *actReadTimeFromTavor, *actSetTimeFromTavor, *actSetTimeToTavor, *actResetTavorStatus, *actProgramSettings,
      *actSetBusyStatus, *actClearBusyStatus, *actExit;
  QAction* trayRestore;  // "Восстановить" of the tray menu

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void ApplyParameters();
  void RepairParameters();
  void ToTray();
  void FromTray();
  void Guarded(const std::function<void()>& handler);

  tavor::TSettings& settings_;
  tavor::TTavor& link_;
  TfrmTavorSettings& settingsDialog_;
  tavor::TTavorController controller_;
  TParametersPanel* panel_;
  TLogPane* logPane_;
  QSplitter* splitter_;
  QLabel* clockPane_;
  QLabel* schedulePane_;
  QSystemTrayIcon* tray_;
  QMenu* trayMenu_;
  QTimer* tmrMainTavor_;
  QTimer* animation_;
  int animationFrame_ = 0;
  QString lastBalloon_;
  bool closing_ = false;
};

}  // namespace tavor_app
