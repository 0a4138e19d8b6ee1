#pragma once
// The parameters panel of the main window: three collapsible groups ("Доступ к Тавор",
// "Расписание", "Синхронизация") holding the nine controls that edit part of the settings
// record. The panel only copies values in and out; the window decides when.
#include <QWidget>

#include "shown_value.h"
#include "tavor/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace tavor_app {

inline constexpr int kComPortCount = 255;

class TParametersPanel : public QWidget {
 public:
  enum Group { AccessGroup = 0, ScheduleGroup = 1, SyncGroup = 2 };

  explicit TParametersPanel(QWidget* parent = nullptr);
  void LoadFrom(const tavor::TSettings& settings);  // "Восстановить параметры"
  // First step of "Применить параметры": copies the controls the operator changed since they
  // were filled (a spin box clamps, a short field cuts: untouched values stay as stored).
  void StoreTo(tavor::TSettings& settings);
  void SetGroupOpen(Group group, bool open);
  bool GroupOpen(Group group) const;
  void CollapseAll();

  QLineEdit* medtPassword;
  QComboBox* cmbComPort;
  QSpinBox* spneAttempts;
  QLineEdit* edtScheduleMask;
  QCheckBox* chbxScheduleActive;
  QSpinBox* spneMinLimit;
  QSpinBox* spneMaxLimit;
  QCheckBox* chbxLimitsControl;
  QCheckBox* chbxStatusControl;

 private:
  QWidget* AddGroup(const QString& title);
  struct Shown {
    TShownValue<QString> password, scheduleMask;
    TShownValue<int> comIndex, attempts, minLimit, maxLimit;
    TShownValue<bool> scheduleActive, limitControl, statusControl;
  } shown_;
  QToolButton* headers_[3] = {};
  QWidget* bodies_[3] = {};
  int groups_ = 0;
};

// Limits the digits that can be typed into a spin box.
void LimitTypedDigits(QSpinBox* spin, int digits);

}  // namespace tavor_app
