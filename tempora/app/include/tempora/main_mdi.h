#pragma once
// The shell's main window: an MDI parent with the module menu and tool bars, the windows
// commands, the tray icon of the bar mode, and the close sequence that releases the modules.
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tempora/app_bar.h"
#include "tempora/dll_utils.h"
#include "tempora/library_registry.h"
#include "tempora/loger.h"
#include "tempora/main_project_host.h"
#include "platform/work_area.h"

class QAction;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

namespace tempora {

class TShellApplication;

struct TMainFormSetup {
  std::string ProgramFolder;            // modules live here; Tempora.log and Tempora.ini too when it is writable
  std::vector<std::string> Arguments;   // the command line after the program name
  TDLLCache* Cache = nullptr;           // the program's library cache
  // Given (a service's /etc/tessaro and /var/log/tessaro): Tempora.ini and Tempora.log go
  // there; empty: chosen from ProgramFolder as for a program run in a session.
  std::string SettingsFolder;
  std::string LogFolder;
  // The desktop work area; by default the display's own.
  std::function<std::unique_ptr<platform::WorkArea>(QWidget* bar)> CreateWorkArea;
  // Called once at the end of the close sequence; by default the event-server client's
  // DisconnectFromES_Ex.
  std::function<void()> DisconnectEventServer;
  // Called when the close sequence has finished; by default ends the event loop.
  std::function<void()> Closed;
  // The window loads the modules at the end of its creation, unless the program wants to get
  // ready for them first and calls LoadModules itself.
  bool LoadModulesLater = false;
};

class TMainForm : public QMainWindow, private IHostWindow, private IButtonFactory {
 public:
  explicit TMainForm(TMainFormSetup setup);
  ~TMainForm() override;

  // Finds the module libraries next to the program and registers them (once).
  void LoadModules();
  // False while a module has disabled the window's input (host command 0).
  bool InputEnabled() const { return !inputBlock_; }

  // The four bars in their order: main menu, windows, small tools, large tools.
  std::vector<QWidget*> Bars() const;
  QMenu* ModulesMenu() const { return modulesMenu_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QMenu* TrayMenu() const { return PopupMenu1_; }
  QSystemTrayIcon* TrayIcon() const { return RxTrayIcon1_; }
  QTimer* StartTimer() const { return StartTimer_; }
  QTimer* CloseTimer() const { return CloseTimer_; }
  const QList<QIcon>& SmallImageList() const { return SmallImageList_; }
  const QList<QIcon>& LargeImageList() const { return LargeImageList_; }
  TMainProjectHost& Host() { return host_; }
  TLibraryRegistry& Libraries() { return Libraries_; }
  TLoger* Log() const { return Log_.get(); }
  int32_t DisplayMode() const { return host_.DisplayMode; }
  bool CloseFinished() const { return closeFinished_; }

  // Form handlers, public so that tests reach those without an action of their own.
  void StartTimerTimer();
  void CloseTimerTimer();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateTray();
  void ApplyCommandLine();
  void ApplyAppBarLayout();
  void FinishClose();
  void TileSubWindows(bool oneAboveTheOther);

  // Window and tray commands, under the form's own handler names.
  void mwCascadeClick();     // "Каскадом": cascade the module windows
  void mwTitleClick();       // "Сверху вниз": tile one above the other
  void mwGorizClick();       // "Слева направо": tile side by side
  void dxBarButton8Click();  // "Следующее" (F6): activate the next module window
  void dxBarButton1Click();  // "Закрыть все": ask every module to close its windows
  void btn1Click();          // "О программе": the About box
  void N2Click();            // tray "Скрыть": hide, give the desktop its work area back
  void N3Click();            // tray "Показать": show again
  void N4Click();            // tray "Выход": close request
  void ButtonClick(int32_t tag);  // a module's button or menu entry

  // IHostWindow
  void SetInputEnabled(bool enabled) override;
  void StartCloseTimer() override;
  // IButtonFactory
  int32_t AddLargeImage(const QIcon* icon) override;
  int32_t AddSmallImage(const QIcon* icon) override;
  void AddSmallButton(const std::string& caption, int32_t tag, bool beginGroup) override;
  void AddLargeButton(const std::string& caption, int32_t tag, int32_t largeImageIndex, bool beginGroup) override;

  // Members: a field of the family's main form keeps its established name as written (Log,
  // SmallImageList, RxTrayIcon1, ...); every data member ends in "_".
  TMainFormSetup setup_;
  std::unique_ptr<TLoger> Log_;
  TLibraryRegistry Libraries_;
  TMainProjectHost host_;
  QMdiArea* mdiArea_ = nullptr;
  std::unique_ptr<TShellApplication> application_;
  QToolBar* windowsBar_ = nullptr;
  QToolBar* smallToolsBar_ = nullptr;
  QToolBar* toolsBar_ = nullptr;
  QMenu* modulesMenu_ = nullptr;
  QList<QIcon> SmallImageList_;
  QList<QIcon> LargeImageList_;
  QTimer* StartTimer_ = nullptr;
  QTimer* CloseTimer_ = nullptr;
  QSystemTrayIcon* RxTrayIcon1_ = nullptr;
  QMenu* PopupMenu1_ = nullptr;
  std::unique_ptr<platform::WorkArea> workArea_;
  std::unique_ptr<TAppBarState> appBar_;
  std::unique_ptr<QObject> inputBlock_;
  bool modulesLoaded_ = false;
  bool closeFinished_ = false;
};

}  // namespace tempora
