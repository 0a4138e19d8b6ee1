/*
 * Builds the modal port and synchronisation settings dialog and moves values between its controls
 * and the core's TComSettingsValues. The constructor fills each list from the core's item lists
 * and then loads the library's current settings through Load. Values reads every control back, and
 * Apply hands that result to ApplyComSettings. Ok and Cancel only accept or reject, so the caller
 * runs exec first and calls Apply only after an accept.
 */
#include "timedrvgnss_window/com_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "comm/port_name.h"

namespace timedrvgnss_window {

namespace {

// The dialog is fixed at this size, so the user cannot resize it.
constexpr int kClientWidth = 290;
constexpr int kClientHeight = 306;

// Each list gets an object name so tests and lookups can find it. Only an editable box accepts
// typed text that is not one of its items.
QComboBox* List(const std::vector<std::string>& items, bool editable, const char* name) {
  auto* box = new QComboBox;
  box->setObjectName(name);
  box->setEditable(editable);
  for (const auto& item : items) box->addItem(QString::fromStdString(item));
  return box;
}

}  // namespace

TCOMSettings::TCOMSettings(timedrvgnss::TProjectLibrary& library, QWidget* parent) : QDialog(parent), library_(library) {
  setObjectName("COMSettings");
  setWindowTitle("Настройка");
  setFixedSize(kClientWidth, kClientHeight);
  setModal(true);

  PortComboBox = List(timedrvgnss::PortItems(), false, "PortComboBox");
  // Which device each COM name opens here: the registry's mapping or /dev/ttyS<n-1>.
  for (int i = 0; i < PortComboBox->count(); ++i)
    PortComboBox->setItemData(i, QString::fromStdString(comm::ResolvePortName(PortComboBox->itemText(i).toStdString())),
                              Qt::ToolTipRole);
  // Speed is the only editable list, so a typed rate that is not in the list still reaches
  // SpeedText through currentText in Values.
  SpeedComboBox = List(timedrvgnss::SpeedItems(), true, "SpeedComboBox");
  DataComboBox = List(timedrvgnss::DataItems(), false, "DataComboBox");
  ParityComboBox = List(timedrvgnss::ParityItems(), false, "ParityComboBox");
  StopComboBox = List(timedrvgnss::StopItems(), false, "StopComboBox");
  auto* portPage = new QWidget;
  auto* portForm = new QFormLayout(portPage);
  portForm->addRow("Имя порта", PortComboBox);
  portForm->addRow("Скорость", SpeedComboBox);
  portForm->addRow("Бит данных", DataComboBox);
  portForm->addRow("Контроль", ParityComboBox);
  portForm->addRow("Стоп биты", StopComboBox);

  chb1 = new QCheckBox("Автоматическй старт при запуске");
  chb1->setObjectName("chb1");
  chb2 = new QCheckBox("Синхронизировать время");
  chb2->setObjectName("chb2");
  cbx1 = List(timedrvgnss::OffsetItems(), false, "cbx1");
  e1 = new QSpinBox;
  e1->setObjectName("e1");
  // The range and step come from the core, so the spin box cannot hold a period outside those
  // limits.
  e1->setRange(timedrvgnss::kMinPeriodS, timedrvgnss::kMaxPeriodS);
  e1->setSingleStep(timedrvgnss::kPeriodStepS);
  auto* syncPage = new QWidget;
  auto* syncForm = new QFormLayout(syncPage);
  syncForm->addRow(chb1);
  syncForm->addRow(chb2);
  syncForm->addRow("Смещение времени", cbx1);
  syncForm->addRow("Период синхронизации (сек.)", e1);

  Tabs = new QTabWidget;
  Tabs->addTab(portPage, "COM порт");
  Tabs->addTab(syncPage, "Синхронизация");
  OkButton = new QPushButton("Ok");
  OkButton->setDefault(true);
  CancelButton = new QPushButton("Отмена");
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);  // Esc rejects too
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Tabs);
  top->addLayout(buttons);

  // Load must run last because it dereferences every control pointer created above.
  Load(timedrvgnss::LoadComSettings(library));
}

// Every field is set by index except the speed, which goes through its edit text so a stored rate
// that is not in the list still shows exactly. PortText is not read here; Values rebuilds it from
// the selected item.
void TCOMSettings::Load(const timedrvgnss::TComSettingsValues& v) {
  PortComboBox->setCurrentIndex(v.PortIndex);
  SpeedComboBox->setEditText(QString::fromStdString(v.SpeedText));
  ParityComboBox->setCurrentIndex(v.ParityIndex);
  DataComboBox->setCurrentIndex(v.DataIndex);
  StopComboBox->setCurrentIndex(v.StopIndex);
  chb1->setChecked(v.AutoStart);
  chb2->setChecked(v.SynchroMode);
  cbx1->setCurrentIndex(v.OffsetIndex);
  // A period outside the spin box range is clamped by setValue.
  e1->setValue(static_cast<int>(v.Period));
}

// Both the port index and its text are captured, so the core receives the visible name as well as
// its position.
timedrvgnss::TComSettingsValues TCOMSettings::Values() const {
  timedrvgnss::TComSettingsValues v;
  v.PortIndex = PortComboBox->currentIndex();
  v.PortText = PortComboBox->currentText().toStdString();
  v.SpeedText = SpeedComboBox->currentText().toStdString();
  v.DataIndex = DataComboBox->currentIndex();
  v.ParityIndex = ParityComboBox->currentIndex();
  v.StopIndex = StopComboBox->currentIndex();
  v.AutoStart = chb1->isChecked();
  v.SynchroMode = chb2->isChecked();
  v.OffsetIndex = cbx1->currentIndex();
  v.Period = e1->value();
  return v;
}

// Values are read at call time, and any exception from ApplyComSettings reaches the caller.
void TCOMSettings::Apply() { timedrvgnss::ApplyComSettings(Values(), library_); }

}  // namespace timedrvgnss_window
