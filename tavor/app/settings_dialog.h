#pragma once
// TfrmTavorSettings, the program-settings dialog ("Настройка"): start-up, log and notification
// settings. OK (or Enter in a check box or spin field) copies the controls into the record and
// saves it; "Отмена" or Escape changes nothing.
#include <QDialog>

#include "shown_value.h"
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
  // Copies the controls back; a spin box or the folder the operator did not change leaves its
  // value as stored (a spin box clamps what it is given).
  void StoreTo(tavor::TSettings& settings);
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

 private:
  TShownValue<int> shownLogStrings_, shownLogDeep_;
  TShownValue<QString> shownLogFolder_;
};

// Runs the dialog on the record; true (and the record saved) on OK.
bool EditProgramSettings(TfrmTavorSettings& dialog, tavor::TSettings& settings);

}  // namespace tavor_app
