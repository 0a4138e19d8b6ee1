/*
 * Builds the parameters panel as three collapsible groups of controls and copies values between
 * those controls and the settings record. AddGroup creates a checkable header and a body for each
 * group, storing them in creation order, so the Group values 0, 1 and 2 match the order the
 * constructor adds the groups. LoadFrom fills every control and then records in shown_ what each
 * control actually holds. StoreTo writes back only the values that differ from those records. If
 * StoreTo runs before any LoadFrom, shown_ is empty and every value is written.
 */
#include "parameters_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace tavor_app {

namespace {

constexpr int kPasswordLength = 6;
constexpr int kMinAttempts = 1, kMaxAttempts = 5;
// Typed limits stop at six digits, up to 999999, although the spin range itself goes up to the int
// maximum.
constexpr int kLimitDigits = 6;
constexpr int kIntMax = std::numeric_limits<int>::max();

QString U(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// The spin box edits through a QLineEdit child, and capping that child's length caps the typing.
// If no such child is found, nothing changes.
void LimitTypedDigits(QSpinBox* spin, int digits) {
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setMaxLength(digits);
}

TParametersPanel::TParametersPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("ParametersPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);

  auto* access = new QFormLayout(AddGroup(U("Доступ к Тавор")));
  medtPassword = new QLineEdit;
  medtPassword->setObjectName("medtPassword");
  medtPassword->setMaxLength(kPasswordLength);
  medtPassword->setToolTip(U("Пароль доступа к устройству на запись"));
  access->addRow(U("Пароль:"), medtPassword);
  cmbComPort = new QComboBox;
  cmbComPort->setObjectName("cmbComPort");
  // Index i holds "COM(i+1)"; LoadFrom and StoreTo shift by one between index and port number.
  for (int i = 1; i <= kComPortCount; ++i) cmbComPort->addItem(QString("COM%1").arg(i));
  cmbComPort->setToolTip(U("Используемый последовательный порт"));
  access->addRow(U("Порт:"), cmbComPort);
  spneAttempts = new QSpinBox;
  spneAttempts->setObjectName("spneAttempts");
  spneAttempts->setRange(kMinAttempts, kMaxAttempts);
  spneAttempts->setToolTip(U("Количество попыток установления связи с устройством"));
  access->addRow(U("Попытки:"), spneAttempts);

  auto* schedule = new QFormLayout(AddGroup(U("Расписание")));
  edtScheduleMask = new QLineEdit;
  edtScheduleMask->setObjectName("edtScheduleMask");
  schedule->addRow(U("Маска:"), edtScheduleMask);
  chbxScheduleActive = new QCheckBox(U("Активизировано"));
  chbxScheduleActive->setObjectName("chbxScheduleActive");
  schedule->addRow(chbxScheduleActive);

  auto* sync = new QFormLayout(AddGroup(U("Синхронизация")));
  sync->addRow(new QLabel(U("Пределы расхождений (с):")));
  spneMinLimit = new QSpinBox;
  spneMinLimit->setObjectName("spneMinLimit");
  // The minimum starts at 1 and the maximum at 2, so the maximum can exceed the smallest allowed
  // minimum.
  spneMinLimit->setRange(1, kIntMax);
  LimitTypedDigits(spneMinLimit, kLimitDigits);
  sync->addRow(U("Минимум:"), spneMinLimit);
  spneMaxLimit = new QSpinBox;
  spneMaxLimit->setObjectName("spneMaxLimit");
  spneMaxLimit->setRange(2, kIntMax);
  LimitTypedDigits(spneMaxLimit, kLimitDigits);
  sync->addRow(U("Максимум:"), spneMaxLimit);
  chbxLimitsControl = new QCheckBox(U("Анализ расхождений"));
  chbxLimitsControl->setObjectName("chbxLimitsControl");
  sync->addRow(chbxLimitsControl);
  chbxStatusControl = new QCheckBox(U("Анализ статуса"));
  chbxStatusControl->setObjectName("chbxStatusControl");
  sync->addRow(chbxStatusControl);
  // The stretch keeps the groups packed at the top when they are collapsed.
  layout->addStretch(1);
}

// Each call takes the next index from groups_. Headers start checked, so the group is open.
// Toggling a header shows or hides its body and flips the arrow between down and right.
QWidget* TParametersPanel::AddGroup(const QString& title) {
  const int index = groups_++;
  auto* header = new QToolButton;
  header->setText(title);
  header->setCheckable(true);
  header->setChecked(true);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setArrowType(Qt::DownArrow);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setStyleSheet("QToolButton { font-weight: bold; text-align: left; }");
  auto* body = new QWidget;
  headers_[index] = header;
  bodies_[index] = body;
  connect(header, &QToolButton::toggled, body, [header, body](bool open) {
    body->setVisible(open);
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  });
  layout()->addWidget(header);
  layout()->addWidget(body);
  return body;
}

// setChecked fires toggled only on a change, so opening a group that is already open does nothing
// more.
void TParametersPanel::SetGroupOpen(Group group, bool open) { headers_[group]->setChecked(open); }
bool TParametersPanel::GroupOpen(Group group) const { return headers_[group]->isChecked(); }

void TParametersPanel::CollapseAll() {
  for (int i = 0; i < groups_; ++i) headers_[i]->setChecked(false);
}

void TParametersPanel::LoadFrom(const tavor::TSettings& s) {
  const QString password = QString::fromStdString(s.Password);
  // Six characters are typed; a longer stored password is shown whole, never cut.
  medtPassword->setMaxLength(std::max<int>(kPasswordLength, static_cast<int>(password.size())));
  medtPassword->setText(password);
  // A ComNumber from 1 to 255 selects index ComNumber-1, for example 3 selects index 2, "COM3".
  // Anything else, such as 0 or 300, gives index -1, which selects no port.
  cmbComPort->setCurrentIndex(s.ComNumber >= 1 && s.ComNumber <= kComPortCount ? s.ComNumber - 1 : -1);
  // The spin box clamps to 1..5, so a stored 9 shows as 5.
  spneAttempts->setValue(s.Attempts);
  edtScheduleMask->setText(QString::fromStdString(s.ScheduleMask));
  chbxScheduleActive->setChecked(s.ScheduleActive);
  spneMinLimit->setValue(s.MinLimit);
  spneMaxLimit->setValue(s.MaxLimit);
  chbxLimitsControl->setChecked(s.LimitControl);
  chbxStatusControl->setChecked(s.StatusControl);
  // Shown values are read back from the controls, not from the record, so a clamped value counts
  // as shown. A stored 9 attempts shows as 5, and StoreTo leaves 9 unless the operator changes the
  // spin box.
  shown_.password.Shown(medtPassword->text());
  shown_.comIndex.Shown(cmbComPort->currentIndex());
  shown_.attempts.Shown(spneAttempts->value());
  shown_.scheduleMask.Shown(edtScheduleMask->text());
  shown_.scheduleActive.Shown(chbxScheduleActive->isChecked());
  shown_.minLimit.Shown(spneMinLimit->value());
  shown_.maxLimit.Shown(spneMaxLimit->value());
  shown_.limitControl.Shown(chbxLimitsControl->isChecked());
  shown_.statusControl.Shown(chbxStatusControl->isChecked());
}

void TParametersPanel::StoreTo(tavor::TSettings& s) {
  const auto text = [](const QString& v) { return v.toStdString(); };
  // The conversion turns the edited QString back into the record's std::string.
  shown_.password.StoreIfChanged(medtPassword->text(), s.Password, text);
  // No port chosen in the list keeps the number the record has.
  if (cmbComPort->currentIndex() >= 0)
    shown_.comIndex.StoreIfChanged(cmbComPort->currentIndex(), s.ComNumber, [](int index) { return index + 1; });
  // The remaining fields are cast directly to the record's type when they have changed.
  shown_.attempts.StoreIfChanged(spneAttempts->value(), s.Attempts);
  shown_.scheduleMask.StoreIfChanged(edtScheduleMask->text(), s.ScheduleMask, text);
  shown_.scheduleActive.StoreIfChanged(chbxScheduleActive->isChecked(), s.ScheduleActive);
  shown_.minLimit.StoreIfChanged(spneMinLimit->value(), s.MinLimit);
  shown_.maxLimit.StoreIfChanged(spneMaxLimit->value(), s.MaxLimit);
  shown_.limitControl.StoreIfChanged(chbxLimitsControl->isChecked(), s.LimitControl);
  shown_.statusControl.StoreIfChanged(chbxStatusControl->isChecked(), s.StatusControl);
}

}  // namespace tavor_app
