/*
 * Builds the shell's main window and runs its life from construction to the close sequence. The
 * constructor sets up the log and exception handler, the MDI area, the menus, bars and tray, the
 * two timers and the work area, then reads the command line and fixes the settings path. Modules
 * later add images and buttons through IButtonFactory, and each button's clicks go by its tag to
 * the library registry. Closing asks the registry step by step, retrying through the 10 ms close
 * timer until it may finish. FinishClose then releases everything in a fixed order before the
 * Closed callback runs.
 */
#include "tempora/main_mdi.h"

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <climits>

#include "EventLink.h"
#include "TesTools.h"
#include "platform/clock.h"
#include "platform/exception_handler.h"
#include "platform/user_files.h"
#include "platform_qt/desktop_work_area.h"
#include "shell_application.h"
#include "tempora/command_line.h"
#include "tempora/exception_log_line.h"
#include "tempora/main_icon.h"
#include "tempora/module_discovery.h"
#include "tempora/tile_layout.h"
#include "window_input_block.h"

namespace tempora {
namespace {

// Shared by the window title and the tray icon's tooltip.
const char* const kCaption = "Синхронизация времени";

// Our handlers catch what they raise, so nothing unwinds through the Qt event loop.
template <typename F>
auto Guarded(F f) {
  // Every timer, menu, tray and button handler connected in this file goes through this wrapper; f
  // is captured by copy.
  return [f]() { platform::GuardedCall(f); };
}

// A null or empty icon still yields an entry, an empty QIcon, so the indexes the Add*Image methods
// return stay equal to their call count.
QIcon ImageCopy(const QIcon* icon, int size) {
  if (!icon || icon->isNull()) return QIcon();
  return QIcon(icon->pixmap(size, size));
}

// A group's divider goes between buttons: a bar shows one even in front of its first button.
void AddDivider(QToolBar* bar) {
  if (!bar->actions().isEmpty()) bar->addSeparator();
}

void KeepToolTip(QToolBar* bar, QAction* action) {
  // A duration of INT_MAX keeps the tooltip from hiding on a timer; an action with no button on
  // the bar is left alone.
  if (QWidget* button = bar->widgetForAction(action)) button->setToolTipDuration(INT_MAX);
}

}  // namespace

// host_ is declared after Libraries_, so the registry it is given already exists when host_ is
// built.
TMainForm::TMainForm(TMainFormSetup setup) : setup_(std::move(setup)), host_(Libraries_, *this) {
  // Callbacks the caller left empty get their defaults here, so the rest of the class calls them
  // without checking.
  if (!setup_.CreateWorkArea) setup_.CreateWorkArea = [](QWidget* bar) { return platform_qt::CreateDesktopWorkArea(bar); };
  if (!setup_.DisconnectEventServer) setup_.DisconnectEventServer = [] { DisconnectFromES_Ex(); };
  if (!setup_.Closed) setup_.Closed = [] { QCoreApplication::quit(); };

  // Next to the program while its folder is writable, else in the user's own folders.
  const std::string logFolder = setup_.LogFolder.empty() ? platform::LogFolder(setup_.ProgramFolder) : setup_.LogFolder;
  Log_ = std::make_unique<TLoger>(logFolder + "/Tempora.log");
  // Uncaught exceptions, the shell's and the modules', become one log line each.
  TLoger* log = Log_.get();
  // The handler holds a raw pointer to the log, so it has to be removed before Log_ is destroyed:
  // FinishClose does that before resetting Log_, and the destructor does it when the close
  // sequence never ran.
  platform::SetExceptionHandler([log](const std::exception_ptr& error) {
    log->WriteLog(FormatExceptionLogLine(platform::Now(), platform::ExceptionMessage(error)), 1);
  });

  setWindowIcon(MakeMainIcon());
  mdiArea_ = new QMdiArea(this);
  mdiArea_->setBackground(QApplication::palette().brush(QPalette::Dark));  // the workspace colour
  mdiArea_->setMinimumSize(0, 0);
  setCentralWidget(mdiArea_);
  // It is given the address of DisplayMode, not its value; the mode itself is only set further
  // down by ApplyCommandLine.
  application_ = std::make_unique<TShellApplication>(this, mdiArea_, &host_.DisplayMode);

  // Menus and bars must exist before ApplyCommandLine, which may hide toolsBar_ and the menu bar;
  // the tray comes after setWindowIcon because it takes the window's icon.
  CreateMenus();
  CreateTray();
  StartTimer_ = new QTimer(this);
  // Fires once, about a second after construction, because StartTimerTimer stops it first; by then
  // the window has normally been shown.
  StartTimer_->setInterval(1000);
  connect(StartTimer_, &QTimer::timeout, this, Guarded([this] { StartTimerTimer(); }));
  CloseTimer_ = new QTimer(this);
  // The retry interval of the close sequence: each firing calls close() again.
  CloseTimer_->setInterval(10);
  connect(CloseTimer_, &QTimer::timeout, this, Guarded([this] { CloseTimerTimer(); }));
  // workArea_ has to exist before appBar_, which is built on it.
  workArea_ = setup_.CreateWorkArea(this);
  appBar_ = std::make_unique<TAppBarState>(*workArea_);

  host_.DisplayMode = kDisplayModeNormal;
  ApplyCommandLine();
  setWindowTitle(QString::fromUtf8(kCaption));
  // Without a window manager nobody maximises the window, so its normal size is the screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  setWindowState(Qt::WindowMaximized);
  // With no settings folder given, the folder is chosen from the program folder, and Tempora.ini
  // is appended either way.
  host_.IniPath = (setup_.SettingsFolder.empty() ? platform::SettingsFolder(setup_.ProgramFolder) : setup_.SettingsFolder) +
                  "/Tempora.ini";
  StartTimer_->start();
  if (!setup_.LoadModulesLater) LoadModules();
}

void TMainForm::LoadModules() {
  // The flag is set before loading, so a second call, even one made while modules are still
  // loading, returns at once; without a cache nothing loads and the flag stays false.
  if (modulesLoaded_ || !setup_.Cache) return;
  modulesLoaded_ = true;
  tempora::LoadModules(FindModuleFiles(setup_.ProgramFolder), *setup_.Cache, &host_, application_.get(), Libraries_,
                       *this);
}

TMainForm::~TMainForm() {
  // When FinishClose already ran, the handler is gone; otherwise it is dropped here, before the
  // member Log_ it points into is destroyed.
  if (!closeFinished_) platform::SetExceptionHandler(nullptr);
}

void TMainForm::CreateMenus() {
  QMenuBar* menu = menuBar();
  // The object names number the four bars in the same order that Bars() returns them.
  menu->setObjectName("dxBarManager1Bar1");
  menu->setWindowTitle(QString::fromUtf8("Главное меню"));
  modulesMenu_ = menu->addMenu(QString::fromUtf8("Модули синхронизации"));

  auto* cascade = new QAction(QString::fromUtf8("Каскадом"), this);
  connect(cascade, &QAction::triggered, this, Guarded([this] { mwCascadeClick(); }));
  auto* title = new QAction(QString::fromUtf8("Сверху вниз"), this);
  connect(title, &QAction::triggered, this, Guarded([this] { mwTitleClick(); }));
  auto* goriz = new QAction(QString::fromUtf8("Слева направо"), this);
  connect(goriz, &QAction::triggered, this, Guarded([this] { mwGorizClick(); }));
  auto* next = new QAction(QString::fromUtf8("Следующее"), this);
  next->setShortcut(QKeySequence(Qt::Key_F6));
  connect(next, &QAction::triggered, this, Guarded([this] { dxBarButton8Click(); }));
  auto* closeAll = new QAction(QString::fromUtf8("Закрыть все"), this);
  connect(closeAll, &QAction::triggered, this, Guarded([this] { dxBarButton1Click(); }));

  QMenu* windows = menu->addMenu(QString::fromUtf8("Окна"));
  // The menu and the windows bar share the same QAction objects, so both trigger one handler each.
  windows->addActions({cascade, title, goriz});
  windows->addSeparator();
  windows->addActions({next, closeAll});
  addAction(next);  // F6 works wherever the focus is

  auto* about = menu->addAction(QString::fromUtf8("О программе"));
  connect(about, &QAction::triggered, this, Guarded([this] { btn1Click(); }));

  windowsBar_ = addToolBar(QString::fromUtf8("Окна"));
  windowsBar_->setObjectName("dxBarManager1Bar2");
  windowsBar_->addActions({cascade, title, goriz});
  // The windows bar and the small tools bar start hidden; the small one still collects every
  // module's small buttons.
  windowsBar_->hide();
  smallToolsBar_ = addToolBar(QString::fromUtf8("Инструменты мелкие"));
  smallToolsBar_->setObjectName("dxBarManager1Bar3");
  smallToolsBar_->setIconSize(QSize(16, 16));
  smallToolsBar_->hide();
  // Built by hand and put in the top area so that ApplyAppBarLayout can later move this same bar
  // to the left area.
  toolsBar_ = new QToolBar(QString::fromUtf8("Инструменты"), this);
  toolsBar_->setObjectName("dxBarManager1Bar4");
  toolsBar_->setIconSize(QSize(32, 32));
  toolsBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  addToolBar(Qt::TopToolBarArea, toolsBar_);
}

void TMainForm::CreateTray() {
  PopupMenu1_ = new QMenu(this);
  connect(PopupMenu1_->addAction(QString::fromUtf8("Скрыть")), &QAction::triggered, this, Guarded([this] { N2Click(); }));
  connect(PopupMenu1_->addAction(QString::fromUtf8("Показать")), &QAction::triggered, this, Guarded([this] { N3Click(); }));
  PopupMenu1_->addSeparator();
  connect(PopupMenu1_->addAction(QString::fromUtf8("Выход")), &QAction::triggered, this, Guarded([this] { N4Click(); }));
  // The tray icon exists from the start but is only shown by ApplyAppBarLayout.
  RxTrayIcon1_ = new QSystemTrayIcon(windowIcon(), this);
  RxTrayIcon1_->setToolTip(QString::fromUtf8(kCaption));
  RxTrayIcon1_->setContextMenu(PopupMenu1_);
}

void TMainForm::ApplyCommandLine() {
  const TCommandLine line = ParseCommandLine(setup_.Arguments);
  host_.DisplayMode = line.DisplayMode;
  if (line.HideTools) toolsBar_->hide();
  if (line.HideMenu) menuBar()->hide();
  if (line.NoBorder) setWindowFlag(Qt::FramelessWindowHint, true);
}

std::vector<QWidget*> TMainForm::Bars() const { return {menuBar(), windowsBar_, smallToolsBar_, toolsBar_}; }

void TMainForm::StartTimerTimer() {
  // Stopping first makes this a one-shot; only the app-bar display mode acts on it.
  StartTimer_->stop();
  if (host_.DisplayMode == kDisplayModeAppBar) ApplyAppBarLayout();
}

void TMainForm::ApplyAppBarLayout() {
  menuBar()->hide();
  windowsBar_->hide();
  smallToolsBar_->hide();
  addToolBar(Qt::LeftToolBarArea, toolsBar_);
  toolsBar_->show();
  // Apply reserves the desktop strip and returns the bar's geometry, which the window takes after
  // it drops maximised state and its frame.
  const TBarGeometry bar = appBar_->Apply();
  setWindowState(Qt::WindowNoState);
  setWindowFlag(Qt::FramelessWindowHint, true);  // hides the window; shown again below
  // The bar is narrower than the window's layout would allow by itself.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  setMinimumSize(0, 0);
  setGeometry(bar.left, bar.top, bar.width, bar.height);
  show();
  // The tray is shown only in bar mode, where its menu can hide and show the bar.
  RxTrayIcon1_->show();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Once FinishClose has run, a later close event is accepted without asking the modules again.
  if (closeFinished_) {
    event->accept();
    return;
  }
  // While the registry answers AskAgain, the close is refused and retried 10 ms later by
  // CloseTimerTimer, which calls close() and lands here again.
  if (Libraries_.CloseStep() == TCloseStep::AskAgain) {
    event->ignore();
    CloseTimer_->start();
    return;
  }
  // Modules are released before Closed runs, whose default ends the event loop.
  FinishClose();
  event->accept();
  setup_.Closed();
}

void TMainForm::CloseTimerTimer() {
  CloseTimer_->stop();
  close();
}

void TMainForm::FinishClose() {
  // Set first so that a close event arriving during the sequence is accepted at once, and the
  // destructor skips its handler removal.
  closeFinished_ = true;
  // The registry's libraries are cleared before the event server is disconnected and the bar's
  // strip returned.
  Libraries_.Libraries.clear();
  setup_.DisconnectEventServer();
  appBar_->GiveBack();
  RxTrayIcon1_->hide();
  // The handler goes before the log because it writes into it.
  platform::SetExceptionHandler(nullptr);
  Log_.reset();
}

void TMainForm::TileSubWindows(bool oneAboveTheOther) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
    // Only visible, non-minimised sub-windows take part in the tiling.
    if (window->isVisible() && !window->isMinimized()) windows.push_back(window);
  }
  // Sentence "above the other" maps to TTileMode::Horizontal, side by side to Vertical, over the
  // viewport's rectangle.
  const auto rects = TileRects(static_cast<int>(windows.size()), mdiArea_->viewport()->rect(),
                               oneAboveTheOther ? TTileMode::Horizontal : TTileMode::Vertical);
  for (qsizetype i = 0; i < windows.size(); ++i) {
    // A maximised sub-window is restored first so the new geometry becomes its normal one.
    windows[i]->showNormal();
    windows[i]->setGeometry(rects[static_cast<size_t>(i)]);
  }
}

void TMainForm::mwCascadeClick() { mdiArea_->cascadeSubWindows(); }
void TMainForm::mwTitleClick() { TileSubWindows(true); }
void TMainForm::mwGorizClick() { TileSubWindows(false); }
void TMainForm::dxBarButton8Click() { mdiArea_->activateNextSubWindow(); }
// Asks each module through the registry; it does not close the MDI windows itself.
void TMainForm::dxBarButton1Click() { Libraries_.CloseAll(); }

// dlopen with a null name returns the handle of the main program itself, and RTLD_NOLOAD loads
// nothing new.
void TMainForm::btn1Click() { ShowAbout(dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD), this); }

void TMainForm::N2Click() {
  hide();
  // Hiding also gives the reserved strip back to the desktop, so the work area returns to full
  // size.
  appBar_->GiveBack();
}

void TMainForm::N3Click() {
  show();
  // Taking the strip again while it is still ours would shrink the desktop once more.
  if (host_.DisplayMode == kDisplayModeAppBar && !appBar_->StripReserved()) ApplyAppBarLayout();
}

// Goes through closeEvent and so through the whole close sequence.
void TMainForm::N4Click() { close(); }

void TMainForm::ButtonClick(int32_t tag) { Libraries_.ButtonClick(tag); }

// Not setEnabled: that would disable every window parented to this one as well (module
// dialogs, the tray menu), where only the main window itself is meant to take no input.
void TMainForm::SetInputEnabled(bool enabled) {
  // Enabling destroys the block, which removes its event filter; a second disable keeps the block
  // already installed.
  if (enabled) {
    inputBlock_.reset();
  } else if (!inputBlock_) {
    inputBlock_ = std::make_unique<TWindowInputBlock>(this);
  }
}

void TMainForm::StartCloseTimer() { CloseTimer_->start(); }

int32_t TMainForm::AddLargeImage(const QIcon* icon) {
  // The returned index is the image's position; an empty icon still takes one.
  LargeImageList_.push_back(ImageCopy(icon, 32));
  return static_cast<int32_t>(LargeImageList_.size() - 1);
}

int32_t TMainForm::AddSmallImage(const QIcon* icon) {
  SmallImageList_.push_back(ImageCopy(icon, 16));
  return static_cast<int32_t>(SmallImageList_.size() - 1);
}

void TMainForm::AddSmallButton(const std::string& caption, int32_t tag, bool beginGroup) {
  // The image is looked up by the tag, not by a separate index; QList::value gives an empty icon
  // when the tag is out of range.
  auto* button = new QAction(SmallImageList_.value(tag), QString::fromUtf8(caption), this);
  button->setData(tag);
  connect(button, &QAction::triggered, this, Guarded([this, tag] { ButtonClick(tag); }));
  if (beginGroup) {
    modulesMenu_->addSeparator();  // a menu does not show a separator above its first entry
    // The same divider request goes to the bar, where it is skipped before the first button.
    AddDivider(smallToolsBar_);
  }
  // One action serves both the modules menu and the small tools bar.
  modulesMenu_->addAction(button);
  smallToolsBar_->addAction(button);
  KeepToolTip(smallToolsBar_, button);
}

void TMainForm::AddLargeButton(const std::string& caption, int32_t tag, int32_t largeImageIndex, bool beginGroup) {
  // An out-of-range image index gives an empty icon rather than an error.
  auto* button = new QAction(LargeImageList_.value(largeImageIndex), QString::fromUtf8(caption), this);
  button->setData(tag);
  connect(button, &QAction::triggered, this, Guarded([this, tag] { ButtonClick(tag); }));
  // Large buttons go on the tools bar only, not into the modules menu.
  if (beginGroup) AddDivider(toolsBar_);
  toolsBar_->addAction(button);
  KeepToolTip(toolsBar_, button);
}

}  // namespace tempora
