// The window exports driven offscreen: message boxes, layouts, choosers, the help page and the
// debug view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "TesTools.h"
#include "platform/registry.h"
#include "test_support/scoped_registry_folder.h"
#include "test_support/wait.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "testools_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs `act` on the modal window once it is up; `act` ends the window. Gives up after a bounded
// number of looks so that a failing test cannot hang.
void WhenModal(std::function<void(QWidget*)> act) {
  constexpr int kPollMs = 10, kMaxLooks = 200;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act, looks = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr && ++looks < kMaxLooks) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) {
      const std::function<void(QWidget*)> run = act;  // the timer, owner of this call, goes soon
      run(modal);
    }
  });
  timer->start(kPollMs);
}

void PressEscape(QWidget* window) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
}

QStringList ButtonNames(QWidget* box) {
  QStringList names;
  for (QPushButton* button : box->findChildren<QPushButton*>()) {
    if (!button->objectName().isEmpty()) names << button->objectName();
  }
  names.sort();
  return names;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  test_support::ScopedRegistryFolder folder_;
};

}  // namespace

TEST_F(Dialogs, MessageBoxesOfferTheirButtonsAndAnswerTheSystemCodes) {
  struct Case {
    std::function<int32_t()> show;
    QString caption;
    QStringList buttons;
    bool escapeCloses;
    QString click;  // the button to press when Escape does not close
    int32_t expected;
  } cases[] = {
      {[] { return TSRConfirmBox(nullptr, "Удалить?", false); }, "Подтверждение", {"button6", "button7"}, false,
       "button7", 7},
      {[] { return TSRConfirmBox(nullptr, "Удалить?", true); }, "Подтверждение", {"button2", "button6", "button7"},
       true, "", 2},
      {[] { return TSRErrorBox(nullptr, "Сбой"); }, "Ошибка", {"button1"}, false, "button1", 1},
      {[] { return TSRWarningBox(nullptr, "Осторожно"); }, "Предупреждение", {"button1"}, false, "button1", 1},
      {[] { return TSRMessageBox(nullptr, "Своё", "Текст", 0x02); }, "Своё", {"button3", "button4", "button5"}, false,
       "button4", 4},
      {[] { return TSRMessageBox(nullptr, "Своё", "Текст", 0x01); }, "Своё", {"button1", "button2"}, true, "", 2},
  };
  for (const Case& c : cases) {
    QString caption;
    QStringList buttons;
    bool stillOpenAfterEscape = false;
    WhenModal([&](QWidget* box) {
      caption = box->windowTitle();
      buttons = ButtonNames(box);
      PressEscape(box);
      stillOpenAfterEscape = box->isVisible();
      if (box->isVisible()) {
        if (auto* button = box->findChild<QPushButton*>(c.click)) button->click();
        else box->close();
      }
    });
    EXPECT_EQ(c.show(), c.expected) << c.caption.toStdString();
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(buttons, c.buttons) << c.caption.toStdString();
    EXPECT_EQ(!stillOpenAfterEscape, c.escapeCloses) << c.caption.toStdString();
  }
}

TEST_F(Dialogs, LayoutsAreSavedAndRestoredOncePerWindowName) {
  const std::string key = "Software\\Korvex\\Layouts";
  QWidget saved;
  saved.setObjectName("SavedForm");
  saved.move(100, 120);
  saved.resize(400, 300);
  saved.show();
  SaveFormLayout(&saved, key);
  platform::Registry registry(platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(registry.OpenKeyReadOnly(key));
  EXPECT_EQ(registry.ReadString("SavedForm"), "100,120,400,300");
  saved.showMaximized();
  SaveFormLayout(&saved, key);
  EXPECT_EQ(registry.ReadString("SavedForm"), "Maximized");

  // Restored on a fresh window of the same name: maximized.
  QWidget again;
  again.setObjectName("SavedForm");
  RestoreFormLayout(&again, key);
  EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);

  struct Case {
    const char* name;
    const char* value;
    QRect expected;
  } cases[] = {
      {"Partial", "10,20,abc,300", QRect(10, 20, 200, 300)},  // width kept
      {"ThreeItems", "10,20,30", QRect(50, 60, 200, 100)},     // nothing changes
      {"Hex", "$20,x10,150,120", QRect(32, 16, 150, 120)},
  };
  for (const Case& c : cases) {
    platform::Registry writer(platform::HKEY_CURRENT_USER);
    ASSERT_TRUE(writer.OpenKey(key, true));
    writer.WriteString(c.name, c.value);
    QWidget window;
    window.setObjectName(c.name);
    window.move(50, 60);
    window.resize(200, 100);
    RestoreFormLayout(&window, key);
    EXPECT_EQ(QRect(window.pos(), window.size()), c.expected) << c.value;
  }

  // A second restore of a name in the same library lifetime changes nothing, even after a save.
  QWidget partial;
  partial.setObjectName("Partial");
  partial.move(70, 80);
  partial.resize(90, 90);
  SaveFormLayout(&partial, key);
  partial.move(1, 2);
  RestoreFormLayout(&partial, key);
  EXPECT_EQ(partial.pos(), QPoint(1, 2));
}

TEST_F(Dialogs, ALayoutSavedOnAMonitorThatIsGoneComesBackOntoTheScreen) {
  const std::string key = "Software\\Korvex\\Layouts";
  platform::Registry writer(platform::HKEY_CURRENT_USER);
  ASSERT_TRUE(writer.OpenKey(key, true));
  writer.WriteString("FarAway", "5000,-3000,400,300");
  writer.WriteString("HalfOff", "-100,40,400,300");  // its left part is off, the rest can be dragged
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

  QWidget far;
  far.setObjectName("FarAway");
  RestoreFormLayout(&far, key);
  far.show();
  EXPECT_TRUE(screen.contains(QRect(far.pos(), far.size()))) << far.x() << "," << far.y();
  EXPECT_EQ(far.size(), QSize(400, 300));

  QWidget half;
  half.setObjectName("HalfOff");
  RestoreFormLayout(&half, key);
  EXPECT_EQ(half.pos(), QPoint(-100, 40)) << "a window that can still be reached stays where it was put";
}

TEST_F(Dialogs, ComputerChooserTakesATypedNameAndPreselectsTheLastChoice) {
  std::string computer = "unchanged";
  WhenModal([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("NameEdit")->setText("node7");
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_TRUE(SelectComp("Выберите компьютер", computer));
  EXPECT_EQ(computer, "node7");

  QString preselected;
  QString title;
  WhenModal([&](QWidget* dialog) {
    preselected = dialog->findChild<QLineEdit*>("NameEdit")->text();
    title = dialog->windowTitle();
    PressEscape(dialog);
  });
  EXPECT_FALSE(SelectComp("Ещё раз", computer));
  EXPECT_EQ(preselected, "node7");
  EXPECT_EQ(title, "Ещё раз");
  EXPECT_EQ(computer, "node7") << "a cancelled choice leaves the name";

  WhenModal([&](QWidget* dialog) {
    preselected = dialog->findChild<QLineEdit*>("NameEdit")->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  SelectComp("", computer);
  EXPECT_EQ(preselected, "") << "the cancel left no last choice";
}

TEST_F(Dialogs, FolderChooserStartsAtTheGivenFolder) {
  const std::string base = folder_.Path() + "/data";
  std::filesystem::create_directories(base + "/inner");
  std::string folder = base;
  WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->accept(); });
  EXPECT_TRUE(SelectFolder("Папка", folder));
  EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(base));

  WhenModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  folder = base + "/inner";
  EXPECT_FALSE(SelectFolder("Папка", folder));
  EXPECT_EQ(folder, base + "/inner");
}

namespace {

// A stand-in for the desktop's opener program, first on PATH while it lives: each start writes
// the address it was given and the signals it started with (blocked, ignored) into the file
// "opened" next to it. It reads its own status before it starts any command, and with the
// shell's built-ins only: the shell blocks every signal for a moment while it starts one.
class FakeOpener {
 public:
  explicit FakeOpener(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string script = folder_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "out=\"${0%/*}/opened\"\n"
                             "{ printf '%s\\n' \"$1\"\n"
                             "  while IFS= read -r line; do\n"
                             "    case $line in SigBlk:*|SigIgn:*) printf '%s\\n' \"$line\" ;; esac\n"
                             "  done < /proc/$$/status; } > \"$out.$$\"\n"
                             "mv \"$out.$$\" \"$out\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    if (const char* path = std::getenv("PATH")) oldPath_ = path;
    ::setenv("PATH", (folder_ + ":" + oldPath_).c_str(), 1);
  }
  ~FakeOpener() { ::setenv("PATH", oldPath_.c_str(), 1); }

  // The lines the opener wrote at its next start (none when it did not start in time).
  std::vector<std::string> NextStart() {
    const std::string file = folder_ + "/opened";
    constexpr int kStartMs = 5000;  // another process starting on a loaded machine
    std::vector<std::string> lines;
    if (!test_support::WaitUntil([&] { return std::filesystem::exists(file); }, kStartMs)) return lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(file);
    return lines;
  }

 private:
  std::string folder_;
  std::string oldPath_;
};

// The calling thread blocks SIGTERM and SIGINT while the object lives, as the window programs
// do to take them through their event loop.
class TerminationBlocked {
 public:
  TerminationBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~TerminationBlocked() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_{};
};

}  // namespace

TEST_F(Dialogs, HelpPagesOpenFromTheFolderNamedLikeTheHelpFile) {
  const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
  const std::filesystem::path pages = program.parent_path() / ("TesToolsHelp" + std::to_string(::getpid()));
  std::filesystem::create_directories(pages);
  { std::ofstream(pages / "intro.htm") << "<html>intro</html>"; }
  FakeOpener opener(folder_.Path() + "/opener");
  const TerminationBlocked blocked;

  const std::string helpFile = pages.filename().string() + ".chm";
  struct Case {
    const char* anchor;
    const char* fragment;
  };
  for (const Case& c : {Case{"top", "top"}, Case{"", ""}}) {
    ASSERT_TRUE(ShowHelpPage(helpFile, "intro", c.anchor)) << c.anchor;
    const std::vector<std::string> started = opener.NextStart();
    ASSERT_EQ(started.size(), 3u) << "the opener was started";
    const QUrl url(QString::fromStdString(started[0]));
    EXPECT_EQ(url.toLocalFile().toStdString(), (pages / "intro.htm").string());
    EXPECT_EQ(url.fragment().toStdString(), c.fragment);
    EXPECT_EQ(url.hasFragment(), *c.fragment != 0);
    // The browser it starts must be able to be asked to end, whatever the window program blocks.
    EXPECT_EQ(started[1], "SigBlk:\t0000000000000000");
    EXPECT_EQ(started[2], "SigIgn:\t0000000000000000");
  }
  EXPECT_FALSE(ShowHelpPage(helpFile, "missing", "top"));
  EXPECT_FALSE(ShowHelpPage("NoSuchHelp.chm", "intro", ""));
  std::filesystem::remove_all(pages);
}

TEST_F(Dialogs, DebugViewShowsTheModelWithItsRowCount) {
  QStandardItemModel model(3, 2);
  model.setItem(1, 1, new QStandardItem("value"));
  QString caption;
  QAbstractItemModel* shown = nullptr;
  WhenModal([&](QWidget* form) {
    caption = form->windowTitle();
    shown = form->findChild<QTableView*>("DBGrid1")->model();
    static_cast<QDialog*>(form)->accept();
  });
  EXPECT_EQ(ShowDebugDataSet(&model), QDialog::Accepted);
  EXPECT_EQ(caption, "3");
  EXPECT_EQ(shown, &model);
}

// Widgets belong to the application's thread: from any other thread the window exports show
// nothing and answer their "not done" values, as in a program without a Qt application.
TEST_F(Dialogs, WindowExportsOffTheApplicationsThreadShowNothing) {
  const auto windowsBefore = QApplication::topLevelWidgets().size();
  // Shared with the worker, which outlives this test if it never returns.
  auto answers = std::make_shared<std::promise<std::string>>();
  std::future<std::string> answered = answers->get_future();
  std::thread worker([answers] {
    char computer[32] = "unchanged";
    const int32_t box = TSRErrorBox(nullptr, "text");
    const bool chosen = SelectComp("title", computer, static_cast<int32_t>(sizeof computer), nullptr);
    const int32_t view = ShowDebugDataSet(nullptr);
    ShowAbout(nullptr, nullptr);
    answers->set_value(std::to_string(box) + " " + std::to_string(chosen) + " " + computer + " " + std::to_string(view));
  });
  constexpr auto kBound = std::chrono::seconds(30);  // a box shown there would never be closed
  const bool returned = answered.wait_for(kBound) == std::future_status::ready;
  if (!returned) {
    worker.detach();
    FAIL() << "a window export waited for a window on another thread";
  }
  worker.join();
  EXPECT_EQ(answered.get(), "0 0 unchanged 0");
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

TEST_F(Dialogs, AutoFillPutsTheDefaultIntoAnEmptyBox) {
  struct Case {
    const char* before;
    bool upper;
    const char* after;
    bool selected;
  } cases[] = {{"", false, "com1", true}, {"", true, "COM1", true}, {"own", false, "own", false}, {"own", true, "OWN", false}};
  for (const Case& c : cases) {
    QLineEdit edit(c.before);
    AutoFillDefault(&edit, c.upper, "com1");
    EXPECT_EQ(edit.text(), c.after);
    EXPECT_EQ(edit.hasSelectedText(), c.selected) << c.before;
  }
  AutoFillDefault(nullptr, true, "x");
}

