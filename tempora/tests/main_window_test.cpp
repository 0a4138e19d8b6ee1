/*
 * Drives a real TMainForm through Qt. Each test makes a temporary program folder, links chosen
 * test modules into it and builds the form with hooks that count disconnects and close calls and
 * record the desktop work area. The tests then trigger menu, toolbar and tray actions or host
 * commands, and serve the event loop until timers have done their part. They check bar layout, the
 * module buttons, the close sequence that releases modules one per timer tick, input disabling,
 * the docked bar mode, tiling and the About box.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolBar>
#include <fstream>

#include "tempora/main_mdi.h"
#include "platform/version_note.h"
#include "platform_qt/guarded_application.h"
#include "shell_test_helpers.h"
#include "test_support/temp_folder.h"

// Gives the test program the version note that the About box reads; AboutShowsTheProgramVersion
// expects its description and version back.
TESSARO_VERSION_NOTE_COMPANY("TemporaTest", "2.3.4.5", "Проверка оболочки", "© Korvex", "Korvex");

namespace {

using tempora::TMainForm;

// Created once and never deleted, so every test in the process shares one application. argc and
// argv are static because Qt keeps references to them for the application's lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "tempora_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new platform_qt::GuardedApplication(argc, argv);
  return *app;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Serves the event loop until the condition holds or the time is up.
template <typename F>
bool WaitFor(F condition, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    // Events are processed for at most 5 ms per turn, so the form's timers can fire while the
    // condition is polled.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Depth-first search by exact text through the actions and their submenus. Returns the first
// match, or nullptr if none matches.
QAction* FindAction(const QList<QAction*>& actions, const QString& text) {
  for (QAction* action : actions) {
    if (action->text() == text) return action;
    if (action->menu()) {
      if (QAction* inner = FindAction(action->menu()->actions(), text)) return inner;
    }
  }
  return nullptr;
}

QAction* MenuAction(TMainForm& form, const char* text) {
  return FindAction(form.menuBar()->actions(), QString::fromUtf8(text));
}

// One shell over a folder of its own, with the chosen test modules next to it.
class Window : public ::testing::Test {
 protected:
  // Must be called first in each test. It ensures the application exists, makes a fresh temporary
  // folder and links each chosen module into it as <name>.so. It then builds and shows the form,
  // with that folder as its program folder and a recording work area of 1280 by 800.
  void Start(const std::string& name, const std::vector<std::string>& modules, std::vector<std::string> args = {}) {
    App();
    scratch_.emplace("window-" + name);
    folder = scratch_->Path();
    for (const auto& module : modules) {
      std::filesystem::create_symlink(tempora_test::PluginPath(module), folder / (module + ".so"));
    }
    tempora::TMainFormSetup setup;
    setup.ProgramFolder = folder.string();
    setup.Arguments = std::move(args);
    setup.Cache = &cache;
    // The form makes its work area through this hook. The test keeps a raw pointer to it, to read
    // back the screen area the form reserves.
    setup.CreateWorkArea = [this](QWidget*) {
      auto area = std::make_unique<platform::RecordingWorkArea>(platform::WorkAreaRect{0, 0, 1280, 800});
      desktop = area.get();
      return area;
    };
    setup.DisconnectEventServer = [this] { ++disconnects; };
    setup.Closed = [this] { ++closedCalls; };
    form = std::make_unique<TMainForm>(std::move(setup));
    form->show();
  }
  // Looks up the journal through the cache under the linked path, the same text the form loaded,
  // so it reaches the same loaded library.
  std::vector<std::string>& JournalOf(const std::string& module) {
    return tempora_test::Journal(cache, (folder / (module + ".so")).string());
  }

  // The loader and cache are declared before the form, so the form is destroyed first, while the
  // libraries it uses are still loaded.
  tempora::DlopenLoader loader;
  tempora::TDLLCache cache{loader};
  // Optional, so that Start can create the folder with a name chosen per test.
  std::optional<test_support::TempFolder> scratch_;
  std::filesystem::path folder;
  platform::RecordingWorkArea* desktop = nullptr;
  int disconnects = 0;
  int closedCalls = 0;
  std::unique_ptr<TMainForm> form;
};

TEST_F(Window, WithoutModulesItHasItsBarsAndClosesAtOnce) {
  Start("empty", {});
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Синхронизация времени"));
  EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
  const auto bars = form->Bars();
  // There are four bars in order: the menu bar and three toolbars. Only the menu bar and the last
  // toolbar start visible.
  ASSERT_EQ(bars.size(), 4u);
  EXPECT_EQ(bars[0], form->menuBar());
  const char* titles[] = {"Главное меню", "Окна", "Инструменты мелкие", "Инструменты"};
  const bool visible[] = {true, false, false, true};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bars[i]->windowTitle(), QString::fromUtf8(titles[i]));
    EXPECT_EQ(bars[i]->isVisible(), visible[i]) << titles[i];
  }
  EXPECT_EQ(form->toolBarArea(static_cast<QToolBar*>(bars[3])), Qt::TopToolBarArea);
  EXPECT_TRUE(form->ModulesMenu()->actions().isEmpty());
  EXPECT_EQ(form->ModulesMenu()->title(), QString::fromUtf8("Модули синхронизации"));
  for (const char* command : {"Каскадом", "Сверху вниз", "Слева направо", "Следующее", "Закрыть все", "О программе"}) {
    EXPECT_NE(MenuAction(*form, command), nullptr) << command;
  }
  EXPECT_EQ(MenuAction(*form, "Следующее")->shortcut(), QKeySequence(Qt::Key_F6));
  // The start timer runs from the start with a one-second interval; the tray icon stays hidden in
  // the normal mode.
  EXPECT_TRUE(form->StartTimer()->isActive());
  EXPECT_EQ(form->StartTimer()->interval(), 1000);
  EXPECT_FALSE(form->TrayIcon()->isVisible());
  void* ini = nullptr;
  // GetHostValue returns 0 and hands the ini path as a C string naming Tempora.ini in the program
  // folder.
  ASSERT_EQ(form->Host().GetHostValue(kHostValueIniPath, &ini), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(ini)), (folder / "Tempora.ini").string());

  // With no modules, the first close request succeeds and runs the disconnect and closed hooks
  // once each. The log file exists afterwards.
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(form->CloseFinished());
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_TRUE(std::filesystem::exists(folder / "Tempora.log"));
}

TEST_F(Window, ModuleButtonsOpenModuleWindowsAndTheirFailuresGoToTheLog) {
  // Stubborn is linked first, yet Alpha's two buttons come before Stubborn's one. That makes three
  // buttons, with one icon each in the small and large image lists.
  Start("modules", {"TimeDrvStubborn", "TimeDrvAlpha"});
  // Alpha sorts first: a separator, then its two buttons, then the stubborn one.
  const auto entries = form->ModulesMenu()->actions();
  ASSERT_EQ(entries.size(), 4);
  EXPECT_TRUE(entries[0]->isSeparator());
  EXPECT_EQ(entries[1]->text(), QString::fromUtf8("Альфа пуск"));
  EXPECT_EQ(entries[3]->text(), QString::fromUtf8("Упрямый"));
  EXPECT_EQ(form->SmallImageList().size(), 3);
  EXPECT_EQ(form->LargeImageList().size(), 3);
  EXPECT_EQ(form->LargeImageList()[0].availableSizes().value(0), QSize(32, 32));
  auto* tools = static_cast<QToolBar*>(form->Bars()[3]);
  ASSERT_EQ(tools->actions().size(), 3);  // three large buttons, no divider in front of them
  EXPECT_FALSE(tools->actions()[0]->isSeparator());
  EXPECT_EQ(tools->toolButtonStyle(), Qt::ToolButtonIconOnly);

  // Clearing drops the calls made while loading, so only what the click causes remains.
  JournalOf("TimeDrvAlpha").clear();
  tools->actions()[0]->trigger();  // the large "Альфа пуск"
  ASSERT_EQ(form->MdiArea()->subWindowList().size(), 1);
  EXPECT_EQ(form->MdiArea()->subWindowList()[0]->windowTitle(), QString("TimeDrvAlpha"));
  // The first command opens one child window titled with the module's name; the module then
  // records the ini path it got from the host.
  EXPECT_EQ(JournalOf("TimeDrvAlpha"),
            (std::vector<std::string>{"ExecuteCommand 101", "ini " + (folder / "Tempora.ini").string()}));

  entries[2]->trigger();  // "Альфа сбой" raises in the module
  // The form catches the exception and writes one log line with " : " followed by the module's
  // message.
  const auto lines = ReadLines(folder / "Tempora.log");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" : TimeDrvAlpha command failed"), std::string::npos) << lines[0];

  // "Закрыть все" asks both; they stay registered.
  MenuAction(*form, "Закрыть все")->trigger();
  EXPECT_EQ(form->Libraries().Libraries.size(), 2u);
  EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty());
}

// close returns false while a module is still held. Alpha is released at once, Stubborn refuses
// its first CloseLibrary, so one library remains and a 10 ms timer asks it again.
TEST_F(Window, TheCloseSequenceReleasesOneModulePerRequest) {
  Start("close", {"TimeDrvAlpha", "TimeDrvStubborn"});
  JournalOf("TimeDrvAlpha").clear();
  JournalOf("TimeDrvStubborn").clear();
  EXPECT_FALSE(form->close());
  EXPECT_EQ(form->Libraries().Libraries.size(), 1u);
  EXPECT_TRUE(form->CloseTimer()->isActive());
  EXPECT_EQ(form->CloseTimer()->interval(), 10);
  // WaitFor serves the event loop so the close timer can fire; 2000 ms is only an upper bound.
  EXPECT_TRUE(WaitFor([&] { return form->CloseFinished(); }, 2000));
  EXPECT_EQ(JournalOf("TimeDrvAlpha"), (std::vector<std::string>{"CloseLibrary", "Release"}));
  // Refuses once, is asked again 10 ms later, then released.
  EXPECT_EQ(JournalOf("TimeDrvStubborn"), (std::vector<std::string>{"CloseLibrary", "CloseLibrary", "Release"}));
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(closedCalls, 1);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(Window, HostCloseCommandStartsTheCloseSequence) {
  Start("host-close", {"TimeDrvEmpty"});
  // The close command is answered with -1 and only starts the sequence; the rest happens on the
  // event loop.
  EXPECT_EQ(form->Host().HostCommand(kHostCommandClose, nullptr), -1);
  EXPECT_TRUE(WaitFor([&] { return form->CloseFinished(); }, 2000));
  EXPECT_EQ(disconnects, 1);
}

// A click as the window system delivers it: through the application, where filters see it.
void Click(QWidget* widget) {
  const QPointF at = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers synchronously, so the click counters can be checked right after Click
  // returns.
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

// Disabling must block clicks inside the MDI area but not in a top-level dialog parented to the
// form, nor in the tray menu. Enabling restores input.
TEST_F(Window, HostDisableStopsInputToTheMainWindowOnly) {
  Start("disable", {"TimeDrvEmpty"});
  int insideClicks = 0, dialogClicks = 0;
  auto* inside = new QPushButton("inside");
  form->MdiArea()->addSubWindow(inside)->show();
  QObject::connect(inside, &QPushButton::clicked, [&] { ++insideClicks; });
  // A module's own top-level window, parented to the main window as modules do.
  auto* dialog = new QPushButton("dialog", form.get());
  dialog->setWindowFlag(Qt::Dialog);
  dialog->show();
  QObject::connect(dialog, &QPushButton::clicked, [&] { ++dialogClicks; });

  EXPECT_EQ(form->Host().HostCommand(kHostCommandDisable, nullptr), -1);
  EXPECT_FALSE(form->InputEnabled());
  Click(inside);
  Click(dialog);
  EXPECT_EQ(insideClicks, 0);
  EXPECT_EQ(dialogClicks, 1);
  EXPECT_TRUE(dialog->isEnabled());
  EXPECT_TRUE(form->TrayMenu()->isEnabled());

  EXPECT_EQ(form->Host().HostCommand(kHostCommandEnable, nullptr), -1);
  EXPECT_TRUE(form->InputEnabled());
  Click(inside);
  EXPECT_EQ(insideClicks, 1);
  form->close();
  // Closes and waits for the sequence to finish before the test ends.
  EXPECT_TRUE(WaitFor([&] { return form->CloseFinished(); }, 2000));
}

TEST_F(Window, BarModeDocksA61PixelBarAndTheTrayHidesAndShowsIt) {
  Start("bar", {"TimeDrvAlpha"}, {"-bar", "ignored"});
  // "-bar" in the first argument gives mode 1; the second argument does not count.
  EXPECT_EQ(form->DisplayMode(), 1);
  // The start timer lays the bar out after its second.
  EXPECT_TRUE(WaitFor([&] { return !form->StartTimer()->isActive(); }, 3000));
  // The 61-pixel bar sits at the right edge of the 1280-pixel area: 1280 - 61 = 1219.
  EXPECT_EQ(form->geometry(), QRect(1219, 0, 61, 800));
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(form->menuBar()->isVisible());
  auto* tools = static_cast<QToolBar*>(form->Bars()[3]);
  EXPECT_TRUE(tools->isVisible());
  EXPECT_EQ(form->toolBarArea(tools), Qt::LeftToolBarArea);
  EXPECT_TRUE(form->TrayIcon()->isVisible());
  // The reserved strip is 65 pixels, 1280 - 1215, on the right of the desktop work area.
  EXPECT_EQ(desktop->Get(), (platform::WorkAreaRect{0, 0, 1215, 800}));

  const auto tray = form->TrayMenu()->actions();
  ASSERT_EQ(tray.size(), 4);
  EXPECT_TRUE(tray[2]->isSeparator());
  tray[0]->trigger();  // Скрыть
  EXPECT_FALSE(form->isVisible());
  // Hiding gives the strip back to the desktop, and showing takes it again.
  EXPECT_EQ(desktop->Get(), (platform::WorkAreaRect{0, 0, 1280, 800}));
  tray[1]->trigger();  // Показать
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(desktop->Get(), (platform::WorkAreaRect{0, 0, 1215, 800}));
  tray[1]->trigger();  // already shown: the strip is not taken twice
  EXPECT_EQ(desktop->Get(), (platform::WorkAreaRect{0, 0, 1215, 800}));

  tray[3]->trigger();  // Выход
  EXPECT_TRUE(WaitFor([&] { return form->CloseFinished(); }, 2000));
  // After exit, the whole 1280-pixel work area is given back.
  EXPECT_EQ(desktop->Get(), (platform::WorkAreaRect{0, 0, 1280, 800}));
}

TEST_F(Window, CommandLineHidesMenuAndToolsAndTheBorder) {
  Start("args", {}, {"xNOMENU-NOTOOLS-noborder"});
  // The flags are found anywhere in the one argument and in any case; without a leading "-bar" the
  // mode stays 0.
  EXPECT_EQ(form->DisplayMode(), 0);
  EXPECT_FALSE(form->menuBar()->isVisible());
  EXPECT_FALSE(form->Bars()[3]->isVisible());
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  // Calling the start timer handler directly stops the timer.
  form->StartTimerTimer();
  EXPECT_FALSE(form->StartTimer()->isActive());
  EXPECT_FALSE(form->TrayIcon()->isVisible());  // no tray in the normal mode
}

TEST_F(Window, TilingCommandsArrangeTheChildWindows) {
  Start("tile", {});
  for (int i = 0; i < 2; ++i) form->MdiArea()->addSubWindow(new QLabel("child"))->show();
  // The viewport rectangle is the space the tiling commands divide among the children.
  const QRect area = form->MdiArea()->viewport()->rect();
  // Top to bottom gives full-width windows stacked with no gap; left to right gives full-height
  // windows side by side.
  MenuAction(*form, "Сверху вниз")->trigger();
  auto windows = form->MdiArea()->subWindowList();
  EXPECT_EQ(windows[0]->geometry().width(), area.width());
  EXPECT_EQ(windows[1]->geometry().top(), windows[0]->geometry().bottom() + 1);
  MenuAction(*form, "Слева направо")->trigger();
  EXPECT_EQ(windows[0]->geometry().height(), area.height());
  EXPECT_EQ(windows[1]->geometry().left(), windows[0]->geometry().right() + 1);
  MenuAction(*form, "Следующее")->trigger();
  // Moving to the next window leaves some child window active.
  EXPECT_NE(form->MdiArea()->activeSubWindow(), nullptr);
}

TEST_F(Window, AboutShowsTheProgramVersion) {
  Start("about", {});
  QString about;
  QString title;
  int width = 0;
  int labelWidth = 0;
  // The About box is modal, so its checks run from a zero-delay timer that fires inside the box's
  // own event loop. The timer reads the title and label, then presses OK so the trigger below
  // returns.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    auto* label = box->findChild<QLabel*>("AboutLabel");
    ASSERT_NE(label, nullptr);
    about = label->text();
    width = box->width();
    labelWidth = label->width();
    box->findChild<QPushButton*>("OKButton")->click();
  });
  MenuAction(*form, "О программе")->trigger();
  EXPECT_EQ(title, QString::fromUtf8("О программе"));
  // The text starts with the description and version from the version note of this program.
  EXPECT_TRUE(about.startsWith(QString::fromUtf8("Проверка оболочки\nВерсия 2.3.4.5 ("))) << about.toStdString();
  EXPECT_TRUE(about.contains(QString::fromUtf8("Korvex"))) << about.toStdString();
  // The box is 74 pixels wider than its label.
  EXPECT_EQ(width, labelWidth + 74);
}

}  // namespace
