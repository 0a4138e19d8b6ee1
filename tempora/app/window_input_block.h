#pragma once
// Keeps user input away from one window while it exists: its own widgets, its menu and tool
// bars, its MDI children and the shortcuts of its actions. Other windows, including the ones
// parented to it (dialogs, pop-up menus such as the tray menu), keep taking input.
#include <QObject>

class QWidget;

namespace tempora {

class TWindowInputBlock final : public QObject {
 public:
  explicit TWindowInputBlock(QWidget* window);
  ~TWindowInputBlock() override;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool InsideWindow(QObject* receiver) const;

  QWidget* window_;
};

}  // namespace tempora
