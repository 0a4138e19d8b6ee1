#pragma once
// The module's real window offscreen: a shell-like main window with an MDI area, the library
// object on a pty, and helpers to feed sentences and read cells.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTimer>

#include "gnss_test_support.h"
#include "platform/exception_handler.h"
#include "timedrvgnss_window/gnss_form.h"

namespace gnss_window_test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "timedrvgnss_window_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// The shell's application object as the module sees it.
struct FakeShell final : IHostApplication {
  FakeShell() {
    main.setCentralWidget(area = new QMdiArea);
    main.resize(1200, 800);
  }
  QMdiArea* MdiArea() override { return area; }
  QWidget* MainWindow() override { return &main; }
  int32_t DisplayMode() override { return 0; }
  void HandleException(const std::exception_ptr& error) override { log.push_back(platform::ExceptionMessage(error)); }
  QApplication& app = App();  // before any widget
  QMainWindow main;
  QMdiArea* area = nullptr;
  std::vector<std::string> log;
};

struct WindowUi final : timedrvgnss::IGnssModuleUi {
  explicit WindowUi(FakeShell& s) : shell(s) {}
  timedrvgnss::IGnssWindow* CreateWindow(timedrvgnss::TProjectLibrary& library) override {
    auto* window = timedrvgnss_window::OpenGnssForm(library, &shell);
    form = dynamic_cast<timedrvgnss_window::TForm1*>(window);
    return window;
  }
  QIcon* NewLargeIcon() override { return nullptr; }
  QIcon* NewSmallIcon() override { return nullptr; }
  void LogToShell(const std::string& message) override { shell.log.push_back(message); }
  FakeShell& shell;
  timedrvgnss_window::TForm1* form = nullptr;
};

class WindowOnPty : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& settings, comm::SerialDeviceFactory factory = {}) {
    folder = scratch.New(name);
    ini = folder / "Tempora.ini";
    gnss_test::WriteIni(ini, "[TimeDrvGnss]\nPort=" + pty.slavePath + "\nbAutoStart=1\n" + settings);
    host = std::make_unique<gnss_test::FakeHost>(ini.string());
    library = std::make_unique<timedrvgnss::TProjectLibrary>(host.get(), &ui, std::move(factory));
    library->ExecuteCommand(1);
    form = ui.form;
  }
  void TearDown() override {
    library.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QStringList LogLines() const { return form->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }
  // Sends bytes and a marker sentence; pumps until the marker shows in the exchange log.
  void Feed(const std::string& bytes) {
    const std::string marker = "GPTXT,mark," + std::to_string(++markers);
    pty.Send(bytes + gnss_test::Sentence(marker));
    ASSERT_TRUE(test_support::PumpUntil([&] {
      const QString text = form->Memo1->toPlainText();
      return text.contains(QString::fromStdString(marker));
    }, 5000)) << marker;
  }
  std::string CellText(const char* name) const {
    QLabel* cell = form->Cell(name);
    return cell ? cell->text().toStdString() : "<no cell " + std::string(name) + ">";
  }

  FakeShell shell;
  WindowUi ui{shell};
  gnss_test::ScratchFolders scratch;
  comm_test::Pty pty;
  std::filesystem::path folder, ini;
  std::unique_ptr<gnss_test::FakeHost> host;
  std::unique_ptr<timedrvgnss::TProjectLibrary> library;
  timedrvgnss_window::TForm1* form = nullptr;
  int markers = 0;
};

// Runs `action` on the next modal widget that opens (a message box or the dialog).
inline void OnNextModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) action(modal);
  });
}

}  // namespace gnss_window_test
