/*
 * Builds the program-settings dialog and moves values between its controls and the settings
 * record. EditProgramSettings drives it: LoadFrom fills the controls, exec runs the dialog
 * modally, and only on OK does StoreTo copy the values back before the record is saved. The check
 * boxes are always copied back. The log line count, the log depth and the log folder go through
 * TShownValue, so they are written only when they changed after LoadFrom, and the folder is then
 * normalised by tavor::NormaliseLogFolder.
 */
#include "settings_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "parameters_panel.h"

namespace tavor_app {

namespace {

// The on-screen log keeps from 0 to 1000 lines.
constexpr int kMaxLogStrings = 1000;
// Four typed digits match the depth's upper bound of 9999 days.
constexpr int kMaxLogDeepDigits = 4;
constexpr int kMaxLogDeep = 9999;

QString U(const char* text) { return QString::fromUtf8(text); }

// Creates a check box with the given caption and object name.
QCheckBox* Check(const char* name, const char* caption) {
  auto* box = new QCheckBox(U(caption));
  box->setObjectName(name);
  return box;
}

}  // namespace

TfrmTavorSettings::TfrmTavorSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmTavorSettings");
  setWindowTitle(U("Настройка"));
  auto* layout = new QVBoxLayout(this);

  auto* general = new QGroupBox(U("Общее"));
  auto* g = new QFormLayout(general);
  chbxStartTray = Check("chbxStartTray", "Запускать свёрнутым");
  chbxStartupConnect = Check("chbxStartupConnect", "Активизировать сеанс связи с Тавор при запуске");
  chbxShowTrafic = Check("chbxShowTrafic", "Показывать трафик обмена с устройством");
  g->addRow(chbxStartTray);
  g->addRow(chbxStartupConnect);
  g->addRow(chbxShowTrafic);
  spneLogStrings = new QSpinBox;
  spneLogStrings->setObjectName("spneLogStrings");
  spneLogStrings->setRange(0, kMaxLogStrings);
  g->addRow(U("Количество строк журнала, выводимые на экран:"), spneLogStrings);
  spneLogDeep = new QSpinBox;
  spneLogDeep->setObjectName("spneLogDeep");
  spneLogDeep->setRange(1, kMaxLogDeep);
  LimitTypedDigits(spneLogDeep, kMaxLogDeepDigits);
  g->addRow(U("Глубина хранения журнала (сутки):"), spneLogDeep);
  auto* folderRow = new QHBoxLayout;
  edtLogFolder = new QLineEdit;
  edtLogFolder->setObjectName("edtLogFolder");
  edtLogFolder->setMinimumWidth(260);
  auto* browse = new QToolButton;
  browse->setText("...");
  // The browse button starts from the folder currently typed in the field.
  connect(browse, &QToolButton::clicked, this, [this] { BrowseLogFolder(); });
  folderRow->addWidget(edtLogFolder);
  folderRow->addWidget(browse);
  g->addRow(U("Путь сохранения журнала:"), folderRow);
  layout->addWidget(general);

  auto* notices = new QGroupBox(U("Уведомления"));
  auto* n = new QVBoxLayout(notices);
  chbxMsgError = Check("chbxMsgError", "Уведомлять об ошибках связи");
  chbxUnResult = Check("chbxUnResult", "Уведомлять о неудачных сеансах синхронизации");
  chbxMsgResult = Check("chbxMsgResult", "Уведомлять об удачных сеансах синхронизации");
  n->addWidget(chbxMsgError);
  n->addWidget(chbxUnResult);
  n->addWidget(chbxMsgResult);
  layout->addWidget(notices);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOk = new QPushButton("OK");
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton(U("Отмена"));
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // exec returns Accepted for OK and Rejected for Cancel, which is all EditProgramSettings checks.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTavorSettings::BrowseLogFolder() {
  // Qt's own dialog has a "new folder" button, so the operator may create the folder here.
  const QString folder = QFileDialog::getExistingDirectory(this, U("Укажите путь сохранения журнала"),
                                                           edtLogFolder->text(),
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  // An empty result means the operator cancelled the folder dialog, so the typed folder stays.
  if (!folder.isEmpty()) edtLogFolder->setText(folder);
}

void TfrmTavorSettings::LoadFrom(const tavor::TSettings& s) {
  chbxStartTray->setChecked(s.Tray);
  chbxStartupConnect->setChecked(s.ConnectAtStartup);
  chbxShowTrafic->setChecked(s.ShowTrafic);
  spneLogStrings->setValue(s.MaxLogStrings);
  spneLogDeep->setValue(s.LogDeep);
  edtLogFolder->setText(QString::fromStdString(s.LogFolder));
  chbxMsgError->setChecked(s.MsgError);
  chbxUnResult->setChecked(s.MsgUnResult);
  chbxMsgResult->setChecked(s.MsgResult);
  // The shown values are taken after the spin boxes clamp. A stored 5000 lines shows as 1000, and
  // if left untouched StoreTo keeps 5000.
  shownLogStrings_.Shown(spneLogStrings->value());
  shownLogDeep_.Shown(spneLogDeep->value());
  shownLogFolder_.Shown(edtLogFolder->text());
}

void TfrmTavorSettings::StoreTo(tavor::TSettings& s) {
  // Check boxes cannot clamp anything, so they are copied back unconditionally.
  s.Tray = chbxStartTray->isChecked();
  s.ConnectAtStartup = chbxStartupConnect->isChecked();
  s.ShowTrafic = chbxShowTrafic->isChecked();
  shownLogStrings_.StoreIfChanged(spneLogStrings->value(), s.MaxLogStrings);
  shownLogDeep_.StoreIfChanged(spneLogDeep->value(), s.LogDeep);
  // Normalisation runs only when the folder text changed, so an unchanged folder stays exactly as
  // stored.
  shownLogFolder_.StoreIfChanged(edtLogFolder->text(), s.LogFolder,
                                 [](const QString& folder) { return tavor::NormaliseLogFolder(folder.toStdString()); });
  s.MsgError = chbxMsgError->isChecked();
  s.MsgUnResult = chbxUnResult->isChecked();
  s.MsgResult = chbxMsgResult->isChecked();
}

// The dialog object is reused. Calling LoadFrom on each run resets the shown values, so the
// comparison is against what this run loaded.
bool EditProgramSettings(TfrmTavorSettings& dialog, tavor::TSettings& settings) {
  dialog.LoadFrom(settings);
  // On Cancel the function returns false, and neither the record nor the saved settings change.
  if (dialog.exec() != QDialog::Accepted) return false;
  dialog.StoreTo(settings);
  // The record is saved only after every control has been copied into it.
  tavor::SaveSettings(settings);
  return true;
}

}  // namespace tavor_app
