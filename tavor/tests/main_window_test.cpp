/*
 * Drives the Qt main window TfrmTavor, its parameters panel, its log pane and the settings dialog
 * through their actions and synthesized key events, with a simulated device on COM3. The fixture
 * builds one window per test with the schedule off. Modal dialogs are answered by zero-delay
 * timers that act once EditProgramSettings is running. Stored values are checked by reloading
 * TSettings with LoadSettings.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>

#include "log_pane.h"
#include "main_window.h"
#include "parameters_panel.h"
#include "platform/registry.h"
#include "platform_qt/guarded_application.h"
#include "settings_dialog.h"
#include "tavor_test_support.h"

using namespace tavor_app;

namespace {

// argc and argv are static because a QApplication must keep its argument references valid for its
// whole lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "tavor_window_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own objects must not be torn down by exit handlers.
  static auto* app = new platform_qt::GuardedApplication(argc, argv);
  return *app;
}

// The captions in this file are UTF-8 literals, so they compare equal to QStrings only after this
// conversion.
QString U(const char* text) { return QString::fromUtf8(text); }

// A key pressed and released on `widget`, delivered as the event loop would.
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // sendEvent delivers both events at once, before KeyClick returns, so the test can check their
  // effect straight after.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &release);
}

QStringList Captions(const QList<QAction*>& actions) {
  QStringList out;
  // Separators become "|" so that order and grouping can be compared as a single list.
  for (QAction* a : actions) out << (a->isSeparator() ? QString("|") : a->text());
  return out;
}

class TavorWindow : public ::testing::Test {
 protected:
  // The schedule is off so that the window's one-second timer starts no session on its own during
  // a test.
  TavorWindow() {
    sim.Start();
    tavor_test::MapCom(3, sim.SlavePath());
    tavor::SetDefaults(settings);
    settings.ComNumber = 3;
    settings.Attempts = tavor_test::kPatientAttempts;
    settings.ScheduleActive = false;
    window = std::make_unique<TfrmTavor>(settings, link, dialog, [] { return 1u; });
  }
  ~TavorWindow() override {
    window.reset();
  }
  // Empty blocks are skipped so that the last element is the last real log line.
  QStringList PaneLines() const { return window->LogPane()->toPlainText().split('\n', Qt::SkipEmptyParts); }

  // Members are built in declaration order, so this must stay above dialog and window, which are
  // widgets.
  QApplication& app = App();  // before any widget
  test_support::ScopedRegistryFolder registry;
  tavorsim::TavorSimulator sim;
  tavor::TSettings settings;
  tavor::TTavor link;
  TfrmTavorSettings dialog;
  std::unique_ptr<TfrmTavor> window;
};

// An empty QKeySequence means the action has no shortcut.
TEST_F(TavorWindow, ActionsCarryTheirCaptionsHintsAndShortcuts) {
  struct {
    QAction* action;
    const char* caption;
    const char* hint;
    QKeySequence key;
  } rows[] = {
      {window->actToTray, "Свернуть", "Свернуть в область состояния", QKeySequence(Qt::SHIFT | Qt::Key_Escape)},
      {window->actFromTray, "Восстановить", "Восстановить из области состояния", {}},
      {window->actInvertParametersBarStatus, "Панель параметров", "Отобразить/скрыть панель параметров", {}},
      {window->actSaveParameters, "Применить параметры", "Применить параметры", QKeySequence(Qt::Key_F2)},
      {window->actRepairParameters, "Восстановить параметры", "Восстановить параметры", QKeySequence(Qt::Key_F5)},
      {window->actReadTimeFromTavor, "Прочитать время с Тавор", "Прочитать время с Тавор", {}},
      {window->actSetTimeFromTavor, "Синхронизировать время с Тавор", "Синхронизировать время с Тавор", {}},
      {window->actSetTimeToTavor, "Записать время на Тавор", "Записать время на Тавор", {}},
      {window->actResetTavorStatus, "Сбросить статус Тавор", "Сбросить статус Тавор", {}},
      {window->actProgramSettings, "Настройка...", "Настройка...", {}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.action->text(), U(r.caption));
    EXPECT_EQ(r.action->toolTip(), U(r.hint)) << r.caption;
    EXPECT_EQ(r.action->shortcut(), r.key) << r.caption;
  }
  EXPECT_EQ(window->windowTitle(), U("Программный модуль Тавор"));
  EXPECT_TRUE(window->actInvertParametersBarStatus->isCheckable());
}

// The toolbar puts Write before Sync, unlike the menu. The tray menu starts with Restore and has
// no parameter commands.
TEST_F(TavorWindow, MenusToolbarAndTrayMenuHoldTheCommandsInOrder) {
  const auto menus = window->menuBar()->actions();
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[0]->text(), U("&Действия"));
  EXPECT_EQ(Captions(menus[0]->menu()->actions()),
            QStringList({U("Свернуть"), "|", U("Применить параметры"), U("Восстановить параметры"), "|",
                         U("Прочитать время с Тавор"), U("Синхронизировать время с Тавор"),
                         U("Записать время на Тавор"), U("Сбросить статус Тавор"), "|", U("Выход")}));
  EXPECT_EQ(menus[1]->text(), U("&Настройка"));
  EXPECT_EQ(Captions(menus[1]->menu()->actions()), QStringList({U("Панель параметров"), "|", U("Настройка...")}));
  auto* bar = window->findChild<QToolBar*>("ToolBar");
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(Captions(bar->actions()),
            QStringList({U("Свернуть"), "|", U("Применить параметры"), U("Восстановить параметры"), "|",
                         U("Прочитать время с Тавор"), U("Записать время на Тавор"),
                         U("Синхронизировать время с Тавор"), U("Сбросить статус Тавор"), "|", U("Настройка...")}));
  EXPECT_EQ(Captions(window->Tray()->contextMenu()->actions()),
            QStringList({U("Восстановить"), "|", U("Прочитать время с Тавор"), U("Синхронизировать время с Тавор"),
                         U("Записать время на Тавор"), U("Сбросить статус Тавор"), "|", U("Выход")}));
}

// trayRestore is enabled only while the window is hidden. The main timer runs every 1000 ms once
// Run has been called.
TEST_F(TavorWindow, TrayHidesAndRestoresTheWindow) {
  window->Run();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->trayRestore->isEnabled());
  window->actToTray->trigger();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->trayRestore->isEnabled());
  window->trayRestore->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->trayRestore->isEnabled());
  EXPECT_EQ(window->SchedulePane()->text(), U("Функция работы по расписанию отключена"));
  EXPECT_TRUE(window->ClockPane()->text().startsWith(U("Текущее время ЭВМ ")));
  EXPECT_TRUE(window->MainTimer()->isActive());
  EXPECT_EQ(window->MainTimer()->interval(), 1000);
}

// The pane is cleared before each run, so the checks below see one session only. A run the device
// did not answer restarts the simulator and maps COM3 again.
TEST_F(TavorWindow, ReadFromTheMenuLogsTheSessionAndLeavesTheWindowIdle) {
  settings.MaxLogStrings = 100;
  // A busy machine can keep the simulated device from its answer window; the read then runs
  // again on a fresh device.
  for (int run = 1; run <= tavor_test::kSessionsUnderLoad; ++run) {
    window->LogPane()->clear();
    window->actReadTimeFromTavor->trigger();
    if (PaneLines().filter(U("Тавор не отвечает на запрос!")).isEmpty()) break;
    ASSERT_TRUE(sim.Start());
    sim.ForgetExchanges();
    tavor_test::MapCom(3, sim.SlavePath());
  }
  const QStringList lines = PaneLines();
  EXPECT_TRUE(lines.filter(U("Чтение текущего времени и статусной информации с Тавор.\t")).size() == 1) << lines.join("\n").toStdString();
  EXPECT_EQ(lines.filter(U("\t\tСтатусная информация:")).size(), 1) << lines.join("\n").toStdString();
  EXPECT_FALSE(window->Controller().Busy());
  // A busy window ignores commands.
  window->actSetBusyStatus->trigger();
  window->actResetTavorStatus->trigger();
  EXPECT_EQ(PaneLines().filter(U("Сброс статусной информации Тавор.")).size(), 0);
  window->actClearBusyStatus->trigger();
  window->actResetTavorStatus->trigger();
  EXPECT_EQ(PaneLines().filter(U("Сброс статусной информации Тавор.")).size(), 1);
}

TEST_F(TavorWindow, SilentDeviceShowsAnErrorBalloon) {
  sim.SetFault(tavorsim::Fault::Silent);
  window->actReadTimeFromTavor->trigger();
  EXPECT_EQ(window->LastBalloon(), U("Ошибка\nТавор не отвечает на запрос!"));
}

// The panel starts from the defaults: password 481526, port COM3, and 255 entries in the port
// list. Restore throws away an unapplied edit, while Apply copies the panel into settings, stores
// it and recomputes the schedule that the checkbox has just turned on.
TEST_F(TavorWindow, ApplySavesThePanelAndRestoreDiscardsEdits) {
  TParametersPanel* p = window->Panel();
  EXPECT_EQ(p->medtPassword->text(), "481526");
  EXPECT_EQ(p->cmbComPort->currentText(), "COM3");
  EXPECT_EQ(p->cmbComPort->count(), 255);
  p->medtPassword->setText("654321");
  window->actRepairParameters->trigger();
  EXPECT_EQ(p->medtPassword->text(), "481526");
  p->edtScheduleMask->setText("**:30:00");
  p->chbxScheduleActive->setChecked(true);
  p->spneAttempts->setValue(3);
  window->actSaveParameters->trigger();
  EXPECT_EQ(settings.ScheduleMask, "**:30:00");
  EXPECT_EQ(settings.Attempts, 3);
  EXPECT_TRUE(window->SchedulePane()->text().startsWith(U("Ожидается ")));
  tavor::TSettings stored;
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored.ScheduleMask, "**:30:00");
  EXPECT_EQ(stored.Attempts, 3);
}

// Closing stores the password that was typed but not applied, and whether the panel was shown,
// then logs the closing line.
TEST_F(TavorWindow, ClosingStoresAnUnappliedPasswordAndThePanelState) {
  window->Panel()->medtPassword->setText("111222");
  window->actInvertParametersBarStatus->setChecked(false);
  window->close();
  tavor::TSettings stored;
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored.Password, "111222");
  EXPECT_FALSE(stored.ParametersPanel);
  EXPECT_TRUE(PaneLines().last().startsWith(U("Окончание работы модуля Тавор.\t")));
}

// The controls clamp (spin boxes) or cut (the six-character password field) what they are
// given; values the operator did not change are stored back as they were, whatever the panel or
// the dialog shows.
TEST_F(TavorWindow, EditorsNeverChangeStoredValuesTheOperatorDidNotType) {
  // The fixture's window is replaced so that the new one loads the edge values set below.
  window.reset();
  settings.Password = "1234567";
  settings.Attempts = 0;
  settings.MinLimit = 0;
  settings.MaxLimit = 1;
  settings.MaxLogStrings = 5000;
  settings.LogDeep = 0;
  const tavor::TSettings loaded = settings;
  // The new window reloads these values, which the controls may clamp or cut.
  window = std::make_unique<TfrmTavor>(settings, link, dialog, [] { return 1u; });
  TParametersPanel* p = window->Panel();
  EXPECT_EQ(p->medtPassword->text(), "1234567");  // shown whole
  window->actSaveParameters->trigger();
  tavor::TSettings stored;
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored, loaded);
  // OK in the dialog without a change.
  QTimer::singleShot(0, &dialog, [this] { dialog.btnOk->click(); });
  EXPECT_TRUE(EditProgramSettings(dialog, settings));
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored, loaded);
  // What the operator changes is stored, and only that.
  p->spneAttempts->setValue(4);
  window->close();
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored.Attempts, 4);
  EXPECT_EQ(stored.Password, "1234567");
  EXPECT_EQ(stored.MinLimit, 0);
  EXPECT_EQ(stored.MaxLimit, 1);
  EXPECT_EQ(stored.MaxLogStrings, 5000);
  EXPECT_EQ(stored.LogDeep, 0);
}

// Clear and Copy are enabled only while the pane holds lines. The device time line gets a red bold
// range and a TX line starts in blue.
TEST_F(TavorWindow, LogPaneHighlightsAndOffersClearAndCopyOnlyWithLines) {
  TLogPane* pane = window->LogPane();
  pane->clear();
  EXPECT_FALSE(pane->ClearAction()->isEnabled());
  EXPECT_FALSE(pane->CopyAction()->isEnabled());
  pane->AppendLine(U("\t\tВремя Тавор: \"05.03.2024 14:07:09:000\"."), 10);
  pane->AppendLine(U("\t\tTX: 73_"), 10);
  EXPECT_TRUE(pane->ClearAction()->isEnabled());
  // Lets pending events run so the highlighting is in place before the formats are read.
  QApplication::processEvents();
  const auto formats = pane->document()->firstBlock().layout()->formats();
  bool redBold = false;
  for (const auto& f : formats) redBold |= f.format.foreground().color() == Qt::red && f.format.fontWeight() == QFont::Bold;
  EXPECT_TRUE(redBold);
  const auto tx = pane->document()->lastBlock().layout()->formats();
  ASSERT_FALSE(tx.isEmpty());
  EXPECT_EQ(tx[0].format.foreground().color(), QColor(Qt::blue));
  KeyClick(pane, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(pane->textCursor().selectedText().size(), pane->toPlainText().size());
  KeyClick(pane, Qt::Key_Delete);
  EXPECT_EQ(pane->LineCount(), 0);
  for (int i = 0; i < 15; ++i) pane->AppendLine(QString("line %1").arg(i), 10);
  EXPECT_EQ(pane->LineCount(), 10);
  EXPECT_TRUE(pane->toPlainText().startsWith("line 5\n"));
}

// Apply stores the password as typed. The write command then throws on the sign, and the handler
// turns the exception's message into a log line stamped with the time, with the port closed again.
TEST_F(TavorWindow, ExceptionsOfHandlersBecomeLogLines) {
  // Passes the integer check, but its sign cannot be packed into the request.
  window->Panel()->medtPassword->setText("+12345");
  window->actSaveParameters->trigger();
  window->actSetTimeToTavor->trigger();
  EXPECT_TRUE(PaneLines().last().startsWith("'+' is not a valid integer value\t")) << PaneLines().join("\n").toStdString();
  EXPECT_FALSE(link.Port().IsOpen());
}

class TavorSettingsDialog : public TavorWindow {};

// Cancel and Escape both make EditProgramSettings return false, with settings unchanged and no
// settings key created in the registry.
TEST_F(TavorSettingsDialog, OkSavesCancelAndEscapeChangeNothing) {
  const tavor::TSettings before = settings;
  for (int way = 0; way < 2; ++way) {
    QTimer::singleShot(0, &dialog, [this, way] {
      dialog.chbxStartTray->setChecked(true);
      dialog.spneLogStrings->setValue(77);
      if (way == 0) dialog.btnCancel->click();
      else KeyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(EditProgramSettings(dialog, settings));
    EXPECT_EQ(settings, before);
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists(tavor::kSettingsKey));
  }
  QTimer::singleShot(0, &dialog, [this] {
    // The edits made before cancelling are gone: the dialog is filled from the record again each
    // time it opens.
    EXPECT_EQ(dialog.spneLogStrings->value(), 10);  // filled from the record again
    dialog.chbxStartTray->setChecked(true);
    dialog.spneLogStrings->setValue(77);
    dialog.edtLogFolder->setText("/tmp/tavor-logs");
    // Enter in a spin field acts as OK.
    dialog.spneLogStrings->setFocus();
    KeyClick(dialog.spneLogStrings, Qt::Key_Return);
  });
  EXPECT_TRUE(EditProgramSettings(dialog, settings));
  EXPECT_TRUE(settings.Tray);
  EXPECT_EQ(settings.MaxLogStrings, 77);
  // The folder comes back with a trailing slash added.
  EXPECT_EQ(settings.LogFolder, "/tmp/tavor-logs/");
  tavor::TSettings stored;
  tavor::LoadSettings(stored);
  EXPECT_EQ(stored.MaxLogStrings, 77);
  EXPECT_EQ(stored.LogFolder, "/tmp/tavor-logs/");
}

}  // namespace
