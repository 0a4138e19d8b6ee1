#pragma once
// TCOMSettings, the port and synchronisation settings dialog: its controls show the values of
// the core's TComSettingsValues, and Apply hands them to the library object.
#include <QDialog>

#include "timedrvgnss/com_settings_model.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QPushButton;
class QTabWidget;

namespace timedrvgnss {
class TProjectLibrary;
}

namespace timedrvgnss_window {

class TCOMSettings final : public QDialog {
  Q_OBJECT

 public:
  // Builds the dialog and loads it from the library object.
  TCOMSettings(timedrvgnss::TProjectLibrary& library, QWidget* parent = nullptr);

  timedrvgnss::TComSettingsValues Values() const;
  // Applies the values in their order; a speed that is not a whole number throws.
  void Apply();

  QTabWidget* Tabs = nullptr;
  QComboBox* PortComboBox = nullptr;
  QComboBox* SpeedComboBox = nullptr;
  QComboBox* DataComboBox = nullptr;
  QComboBox* ParityComboBox = nullptr;
  QComboBox* StopComboBox = nullptr;
  QCheckBox* chb1 = nullptr;
  QCheckBox* chb2 = nullptr;
  QComboBox* cbx1 = nullptr;
  QSpinBox* e1 = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  void Load(const timedrvgnss::TComSettingsValues& values);
  timedrvgnss::TProjectLibrary& library_;
};

}  // namespace timedrvgnss_window
