#pragma once
// TForm1, the GNSS module's window: buttons, the four tabs, the exchange log. It shows what the
// library object and the core's views produce and forwards the operator's commands; it frees
// itself when closed and the library then forgets it.
#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <QHash>
#include <string>

#include "contract/module_contract.h"
#include "timedrvgnss/coordinates_view.h"
#include "timedrvgnss/module_ui.h"
#include "timedrvgnss/nmea_views.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QGridLayout;

namespace timedrvgnss {
class TProjectLibrary;
}

namespace timedrvgnss_window {

class TForm1 final : public QWidget, public timedrvgnss::IGnssWindow {
  Q_OBJECT

 public:
  TForm1(timedrvgnss::TProjectLibrary& library, IHostApplication* app);
  ~TForm1() override;

  // IGnssWindow
  void ShowSentence(const std::string& displayText) override;
  void ShowSynchronisation(platform::DateTime maxDelta, platform::DateTime delta, platform::DateTime maxDeltaTime,
                           platform::DateTime target) override;
  void DsrChanged(bool on) override;
  void CtsChanged(bool on) override;
  void SetCaption(const std::string& caption) override;
  void AddLogLine(const std::string& line) override;
  void Activate() override;
  void Close() override;

  // A display cell by its name ("RMCPanelTime", "GSAPanelS3", ...), or nullptr.
  QLabel* Cell(const QString& name) const { return cells_.value(name); }
  // The window as the desktop shows it: the MDI sub-window or the form itself.
  QWidget* Frame() const { return frame_; }

  // Operator commands, also driven by the tests.
  void StartClicked();
  void SettingsClicked();
  void ClearLog();
  void CurrentPointClicked();
  void TestStartClicked();
  void TestStopClicked();
  void RefreshSoftwareIdentification();

  QPushButton* btnStart = nullptr;
  QPushButton* btn3 = nullptr;
  QTabWidget* Tabs = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* ControlPointLat = nullptr;
  QLineEdit* ControlPointLon = nullptr;
  QSpinBox* MaxTestCoordinateEdit = nullptr;
  QPushButton* CurrentPointButton = nullptr;
  QPushButton* CoorditateTestStartButton = nullptr;
  QPushButton* CoorditateTestStopButton = nullptr;

 protected:
  friend timedrvgnss::IGnssWindow* OpenGnssForm(timedrvgnss::TProjectLibrary& library, IHostApplication* app);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildSyncTab();
  QWidget* BuildGsaTab();
  QWidget* BuildCoordinatesTab();
  QWidget* BuildSoftwareTab();
  QLabel* AddCell(QGridLayout* grid, int row, int column, const QString& caption, const QString& name, int span = 1);
  void SetCell(const QString& name, const std::string& text);
  void ShowRmc(const timedrvgnss::TRmcDisplay& d);
  void ShowGsa();
  void ShowCoordinates();
  void Detach();

  timedrvgnss::TProjectLibrary* library_;
  IHostApplication* app_;
  QPointer<QWidget> frame_;
  QHash<QString, QLabel*> cells_;
  QLabel* idPOLabelCaption_ = nullptr;
  timedrvgnss::TGsaDisplay gsa_;
  timedrvgnss::TCoordinatesView coordinates_;
  bool detached_ = false;
};

// Creates the window for the library: an MDI child of the shell's window, or a top-level
// window when the shell runs as a bar.
timedrvgnss::IGnssWindow* OpenGnssForm(timedrvgnss::TProjectLibrary& library, IHostApplication* app);

}  // namespace timedrvgnss_window
