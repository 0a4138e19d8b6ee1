/*
 * Builds the main window that connects the operator to the device controller. The constructor
 * hooks the link's trace, tray and message-pump callbacks to this window, places the parameters
 * panel beside the log pane, and creates the actions that the menus, toolbar and tray menu share.
 * Run must follow construction: it shows the window or hides it to the tray, opens the access
 * group, and starts the main timer, whose ticks drive the controller, and then the schedule. The
 * controller reports back through the view and tray methods at the end of the file. Closing shuts
 * everything down once, and the destructor unhooks the link.
 */
#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <chrono>

#include "log_pane.h"
#include "parameters_panel.h"
#include "platform/exception_handler.h"
#include "settings_dialog.h"
#include "tray_icons.h"

namespace tavor_app {

namespace {

// Captions here and strings from the core are UTF-8; both overloads decode them that way.
QString U(const char* text) { return QString::fromUtf8(text); }
QString U(const std::string& text) { return QString::fromStdString(text); }

// Upper bound for StopTrayAnimation's wait, two full rounds of frames, for example 2 × 4 × 250 =
// 2000 ms with 4 frames of 250 ms, so a late timer tick still lets the clock reach its resting
// frame.
constexpr int kAnimationStopLimitMs = 2 * kAnimationFrames * kAnimationStepMs;

}  // namespace

// controller_ is built in the initializer list with *this as its view, before the body creates the
// panes and the tray, so SetBusy and Start are called only at the end of the body, once those
// widgets exist.
TfrmTavor::TfrmTavor(tavor::TSettings& settings, tavor::TTavor& link, TfrmTavorSettings& settingsDialog,
                     tavor::TimeZoneStateSource timeZoneState,
                     std::optional<platform::TimeServiceRoots> timeServices)
    : settings_(settings),
      link_(link),
      settingsDialog_(settingsDialog),
      controller_(settings, link, *this, std::move(timeZoneState), std::move(timeServices)) {
  setObjectName("frmTavor");
  // 1. Unhandled exceptions of the application become window lines of the log.
  platform::SetExceptionHandler([this](const std::exception_ptr& error) {
    // The lambda captures this, so the destructor clears the handler before the window goes away.
    controller_.AddLogLine(platform::ExceptionMessage(error), tavor::kWindowLine);
  });
  // 2. Caption and the link's trace sink and tray.
  setWindowTitle(U(kCaption));
  qApp->setApplicationDisplayName(U(kCaption));
  setWindowIcon(ClockIcon());
  // Trace text keeps its kind when it reaches the controller's log. The destructor clears this
  // hook because it captures this.
  link_.OnTrace = [this](const std::string& text, int kind) { controller_.AddLogLine(text, kind); };
  // Balloons from the link arrive in ShowBalloon and HideBalloon below.
  link_.TrayIcon = this;
  // Waits of the link serve the whole Qt event loop, so the window stays alive meanwhile.
  // The queue is served directly too, in case no bridge attaches it to this event loop.
  link_.PumpMessages = [] {
    QCoreApplication::processEvents();
    platform::MessageQueue::ForCurrentThread().ProcessMessages(0);
  };

  // The tray icon is created hidden. Only Run shows it, so a headless run never puts an icon in
  // the tray.
  tray_ = new QSystemTrayIcon(ClockIcon(), this);
  tray_->setToolTip(U(kCaption));
  animation_ = new QTimer(this);
  animation_->setInterval(kAnimationStepMs);
  connect(animation_, &QTimer::timeout, this, [this] {
    // Frames cycle through 0..kAnimationFrames-1. With 4 frames, frame 3 wraps to 0, the resting
    // image that StopTrayAnimation waits for.
    animationFrame_ = (animationFrame_ + 1) % kAnimationFrames;
    tray_->setIcon(ClockIcon(animationFrame_));
  });

  // The panel sits in a scroll area so that open groups taller than the window can scroll. The
  // scroll area is widget 0 of the splitter, which the parameters-bar toggle addresses by index.
  panel_ = new TParametersPanel;
  auto* panelScroll = new QScrollArea;
  panelScroll->setObjectName("ParametersBar");
  panelScroll->setWidget(panel_);
  panelScroll->setWidgetResizable(true);
  panelScroll->setMinimumWidth(240);
  logPane_ = new TLogPane;
  splitter_ = new QSplitter(Qt::Horizontal);
  splitter_->addWidget(panelScroll);
  splitter_->addWidget(logPane_);
  // Only the log pane stretches, so resizing the window widens the log and not the panel.
  splitter_->setStretchFactor(1, 1);
  setCentralWidget(splitter_);

  clockPane_ = new QLabel;
  clockPane_->setObjectName("ClockPane");
  schedulePane_ = new QLabel;
  schedulePane_->setObjectName("SchedulePane");
  // The clock pane stretches on the left, and the schedule pane is pinned to the right edge.
  statusBar()->addWidget(clockPane_, 1);
  statusBar()->addPermanentWidget(schedulePane_);

  tmrMainTavor_ = new QTimer(this);
  tmrMainTavor_->setObjectName("tmrMainTavor");
  tmrMainTavor_->setInterval(tavor::kMainTimerMs);
  // Each tick runs the controller inside Guarded, like the device commands and the save handlers,
  // so an exception raised in Tick goes through platform::GuardedCall.
  connect(tmrMainTavor_, &QTimer::timeout, this, [this] { Guarded([this] { controller_.Tick(); }); });

  CreateActions();
  CreateMenus();
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A single click or a double click restores the window; the context click is left to the tray
    // menu.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) FromTray();
  });

  // 3. - 7.
  controller_.SetBusy(false);
  // Visibility is set directly as well, because setChecked emits toggled only on a change. With
  // the flag false the action stays unchecked, and the toggle handler would never hide the panel.
  panelScroll->setVisible(settings_.ParametersPanel);
  actInvertParametersBarStatus->setChecked(settings_.ParametersPanel);
  // All groups start collapsed; Run then reopens only the access group.
  panel_->CollapseAll();
  // Filling the controls here also records their shown values, which any later ApplyParameters
  // compares against.
  RepairParameters();
  controller_.Start();
  resize(900, 560);
}

// Every hook that captures this is replaced. Waits of the link that happen after this still serve
// the message queue, but no longer call processEvents for this window.
TfrmTavor::~TfrmTavor() {
  link_.OnTrace = nullptr;
  link_.TrayIcon = nullptr;
  link_.PumpMessages = [] { platform::MessageQueue::ForCurrentThread().ProcessMessages(0); };
  platform::SetExceptionHandler(nullptr);
}

void TfrmTavor::Guarded(const std::function<void()>& handler) { platform::GuardedCall(handler); }

// Headless skips only the tray icon and the window; the access group, the main timer and the
// schedule start either way.
void TfrmTavor::Run(bool headless) {
  if (!headless) {
    tray_->show();
    // 8. - 12.
    if (settings_.Tray) ToTray();
    else show();
  }
  panel_->SetGroupOpen(TParametersPanel::AccessGroup, true);
  tmrMainTavor_->start();
  // The schedule starts only after the main timer is running.
  Guarded([this] { controller_.StartSchedule(); });
}

// make falls back to the caption for the tooltip and status tip when no hint is given. An empty
// key sequence sets no shortcut, and SP_CustomBase stands for "no icon". Each action is also added
// to the window itself, so its shortcut works while the window has focus.
void TfrmTavor::CreateActions() {
  auto make = [this](const char* name, const char* caption, const char* hint, QKeySequence key = {},
                     QStyle::StandardPixmap pixmap = QStyle::SP_CustomBase) {
    auto* a = new QAction(U(caption), this);
    a->setObjectName(name);
    const QString tip = U(hint ? hint : caption);
    a->setToolTip(tip);
    a->setStatusTip(tip);
    if (!key.isEmpty()) a->setShortcut(key);
    if (pixmap != QStyle::SP_CustomBase) a->setIcon(style()->standardIcon(pixmap));
    addAction(a);
    return a;
  };
  actToTray = make("actToTray", "Свернуть", "Свернуть в область состояния", QKeySequence(Qt::SHIFT | Qt::Key_Escape),
                   QStyle::SP_TitleBarMinButton);
  actFromTray = make("actFromTray", "Восстановить", "Восстановить из области состояния");
  actInvertParametersBarStatus = make("actInvertParametersBarStatus", "Панель параметров", "Отобразить/скрыть панель параметров");
  actInvertParametersBarStatus->setCheckable(true);
  actSaveParameters = make("actSaveParameters", "Применить параметры", nullptr, QKeySequence(Qt::Key_F2),
                           QStyle::SP_DialogApplyButton);
  actRepairParameters = make("actRepairParameters", "Восстановить параметры", nullptr, QKeySequence(Qt::Key_F5),
                             QStyle::SP_BrowserReload);
  actReadTimeFromTavor = make("actReadTimeFromTavor", "Прочитать время с Тавор", nullptr, {}, QStyle::SP_ArrowDown);
  actSetTimeFromTavor = make("actSetTimeFromTavor", "Синхронизировать время с Тавор", nullptr, {}, QStyle::SP_BrowserReload);
  actSetTimeToTavor = make("actSetTimeToTavor", "Записать время на Тавор", nullptr, {}, QStyle::SP_ArrowUp);
  actResetTavorStatus = make("actResetTavorStatus", "Сбросить статус Тавор", nullptr, {}, QStyle::SP_DialogResetButton);
  actProgramSettings = make("actProgramSettings", "Настройка...", nullptr, {}, QStyle::SP_FileDialogDetailedView);
  // These two have no caption and no shortcut, and appear in no menu, toolbar or tray menu.
  // Triggering them sets or clears the controller's busy state.
  actSetBusyStatus = new QAction(this);
  actSetBusyStatus->setObjectName("actSetBusyStatus");
  actClearBusyStatus = new QAction(this);
  actClearBusyStatus->setObjectName("actClearBusyStatus");
  actExit = make("actExit", "Выход", nullptr, QKeySequence(Qt::ALT | Qt::Key_F4));

  connect(actToTray, &QAction::triggered, this, [this] { ToTray(); });
  connect(actFromTray, &QAction::triggered, this, [this] { FromTray(); });
  connect(actInvertParametersBarStatus, &QAction::toggled, this, [this](bool on) {
    splitter_->widget(0)->setVisible(on);
  });
  connect(actSaveParameters, &QAction::triggered, this, [this] { Guarded([this] { ApplyParameters(); }); });
  connect(actRepairParameters, &QAction::triggered, this, [this] { RepairParameters(); });
  // Binds one device command to an action; the command runs in the controller under Guarded.
  auto command = [this](QAction* action, tavor::DeviceCommand c) {
    connect(action, &QAction::triggered, this, [this, c] { Guarded([this, c] { controller_.RunCommand(c); }); });
  };
  command(actReadTimeFromTavor, tavor::DeviceCommand::Read);
  command(actSetTimeFromTavor, tavor::DeviceCommand::Sync);
  command(actSetTimeToTavor, tavor::DeviceCommand::Write);
  command(actResetTavorStatus, tavor::DeviceCommand::Reset);
  connect(actProgramSettings, &QAction::triggered, this, [this] {
    // The dialog runs modally. EditProgramSettings saves the record only when the operator presses
    // OK.
    Guarded([this] { EditProgramSettings(settingsDialog_, settings_); });
  });
  connect(actSetBusyStatus, &QAction::triggered, this, [this] { controller_.SetBusy(true); });
  connect(actClearBusyStatus, &QAction::triggered, this, [this] { controller_.SetBusy(false); });
  // Closing goes through closeEvent, which shuts down and quits the application.
  connect(actExit, &QAction::triggered, this, [this] { close(); });
}

// The same QAction objects appear in the menu, the toolbar and the tray menu, so their state is
// shared by all of them.
void TfrmTavor::CreateMenus() {
  QMenu* actions = menuBar()->addMenu(U("&Действия"));
  actions->addAction(actToTray);
  actions->addSeparator();
  actions->addAction(actSaveParameters);
  actions->addAction(actRepairParameters);
  actions->addSeparator();
  for (QAction* a : {actReadTimeFromTavor, actSetTimeFromTavor, actSetTimeToTavor, actResetTavorStatus})
    actions->addAction(a);
  actions->addSeparator();
  actions->addAction(actExit);
  QMenu* setup = menuBar()->addMenu(U("&Настройка"));
  setup->addAction(actInvertParametersBarStatus);
  setup->addSeparator();
  setup->addAction(actProgramSettings);

  QToolBar* bar = addToolBar(U("Панель инструментов"));
  bar->setObjectName("ToolBar");
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->addAction(actToTray);
  bar->addSeparator();
  bar->addAction(actSaveParameters);
  bar->addAction(actRepairParameters);
  bar->addSeparator();
  for (QAction* a : {actReadTimeFromTavor, actSetTimeToTavor, actSetTimeFromTavor, actResetTavorStatus})
    bar->addAction(a);
  bar->addSeparator();
  bar->addAction(actProgramSettings);

  // The tray's restore item is a separate action from actFromTray. It is enabled only while the
  // window is hidden: ToTray enables it and FromTray disables it.
  trayMenu_ = new QMenu(this);
  trayRestore = trayMenu_->addAction(U("Восстановить"));
  trayRestore->setObjectName("trayRestore");
  trayRestore->setEnabled(false);
  connect(trayRestore, &QAction::triggered, this, [this] { FromTray(); });
  trayMenu_->addSeparator();
  for (QAction* a : {actReadTimeFromTavor, actSetTimeFromTavor, actSetTimeToTavor, actResetTavorStatus})
    trayMenu_->addAction(a);
  trayMenu_->addSeparator();
  trayMenu_->addAction(actExit);
  tray_->setContextMenu(trayMenu_);
}

void TfrmTavor::ApplyParameters() {
  // StoreTo writes only the controls changed since they were filled; the controller then acts on
  // the updated record.
  panel_->StoreTo(settings_);
  controller_.ApplyParameters();
}

// Reloading also resets the shown values, so edits made before this are discarded rather than
// stored later.
void TfrmTavor::RepairParameters() { panel_->LoadFrom(settings_); }

void TfrmTavor::ToTray() {
  trayRestore->setEnabled(true);
  // The tooltip takes the current window title, which may differ from the caption set at start.
  tray_->setToolTip(windowTitle());
  hide();
}

void TfrmTavor::FromTray() {
  // show runs only for a hidden window; raise and activateWindow bring an already visible window
  // to the front as well.
  if (isHidden()) {
    trayRestore->setEnabled(false);
    show();
  }
  raise();
  activateWindow();
}

void TfrmTavor::closeEvent(QCloseEvent* event) {
  // closing_ makes the shutdown steps run once, even if a second close arrives while the first is
  // still quitting.
  if (!closing_) {
    closing_ = true;
    // The timer stops first, so no further Tick arrives while the controller shuts down.
    tmrMainTavor_->stop();
    controller_.Shutdown();
    // The panel's visibility flag is stored before ApplyParameters, so the same save carries it.
    settings_.ParametersPanel = actInvertParametersBarStatus->isChecked();
    Guarded([this] { ApplyParameters(); });
    tray_->hide();
  }
  // The close is always accepted and the application quits, even when the window was hidden in the
  // tray.
  event->accept();
  QCoreApplication::quit();
}

void TfrmTavor::ShowCurrentTime(const std::string& text) { clockPane_->setText(U(text)); }
void TfrmTavor::ShowSchedule(const std::string& text) { schedulePane_->setText(U(text)); }

void TfrmTavor::AppendLogLine(const std::string& line, int32_t maxLines) { logPane_->AppendLine(U(line), maxLines); }

void TfrmTavor::StartTrayAnimation() {
  // The animation starts at frame 1, so the icon changes at once instead of showing the resting
  // frame for a step.
  animationFrame_ = 1;
  tray_->setIcon(ClockIcon(animationFrame_));
  animation_->start();
}

void TfrmTavor::StopTrayAnimation() {
  // Let the animation come round to its resting image, serving the window meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnimationStopLimitMs);
  // The loop ends when frame 0 is reached, when the timer is no longer active, or when the
  // deadline passes. processEvents lets the timer's ticks run, and the 1 ms sleep keeps the loop
  // from spinning. For example, at frame 3 of 4 a single tick ends the wait.
  while (animation_->isActive() && animationFrame_ != 0 && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  // Whatever ended the wait, the icon is forced to the resting image.
  animation_->stop();
  animationFrame_ = 0;
  tray_->setIcon(ClockIcon(0));
}

void TfrmTavor::HideBalloon() {
  // A tray shows one message at a time: the next one replaces whatever is showing.
  lastBalloon_.clear();
}

void TfrmTavor::ShowBalloon(const std::string& title, tavor::BalloonIcon icon, const std::string& text, int timeoutMs) {
  // Error maps to Critical and Warning to Warning; any other icon shows as Information.
  const QSystemTrayIcon::MessageIcon kind = icon == tavor::BalloonIcon::Error     ? QSystemTrayIcon::Critical
                                            : icon == tavor::BalloonIcon::Warning ? QSystemTrayIcon::Warning
                                                                                  : QSystemTrayIcon::Information;
  // Stored as title, newline, text, for example "A\nB" for title "A" and text "B". It is recorded
  // before showMessage, so it is kept even without a system tray.
  lastBalloon_ = U(title) + "\n" + U(text);
  tray_->showMessage(U(title), U(text), kind, timeoutMs);
}

}  // namespace tavor_app
