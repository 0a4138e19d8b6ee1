#pragma once
// TfrmTavorSettings, the program-settings dialog ("Настройка"): start-up, log and notification
// settings. OK (or Enter in a check box or spin field) copies the controls into the record and
// saves it; "Отмена" or Escape changes nothing.
#include <QDialog>

#include "tavor/settings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tavor_app {

class TfrmTavorSettings : public QDialog {
 public:
  explicit TfrmTavorSettings(QWidget* parent = nullptr);
  void LoadFrom(const tavor::TSettings& settings);
  void StoreTo(tavor::TSettings& settings) const;
  void BrowseLogFolder();

  QCheckBox* chbxStartTray;
  QCheckBox* chbxStartupConnect;
  QCheckBox* chbxShowTrafic;
  QSpinBox* spneLogStrings;
  QSpinBox* spneLogDeep;
  QLineEdit* edtLogFolder;
  QCheckBox* chbxMsgError;
  QCheckBox* chbxUnResult;
  QCheckBox* chbxMsgResult;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

// Runs the dialog on the record; true (and the record saved) on OK.
bool EditProgramSettings(TfrmTavorSettings& dialog, tavor::TSettings& settings);

}  // namespace tavor_app
