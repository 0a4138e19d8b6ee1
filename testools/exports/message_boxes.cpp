// Exports: the family's message boxes, modal and owned by the caller's window.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <map>

#include "TesTools.h"
#include "c_boundary.h"
#include "testools/message_box_buttons.h"
#include "window_guard.h"

namespace {

using testools::BoxButtons;

// A message box that Escape and the window's close button end only when it offers Cancel.
class FamilyMessageBox : public QMessageBox {
 public:
  // A style whose buttons give no escape result (0) makes the box closable only by one of its
  // buttons.
  FamilyMessageBox(QWidget* owner, const BoxButtons& buttons) : QMessageBox(owner), closable_(buttons.escapeResult != 0) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape && !closable_) {
      // Accepted so the key goes no further, not even to the owner window.
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!closable_) {
      // Ignoring the close event keeps the box open.
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }

 private:
  bool closable_;
};

QMessageBox::Icon QtIcon(testools::BoxIcon icon) {
  switch (icon) {
    case testools::BoxIcon::Error: return QMessageBox::Critical;
    case testools::BoxIcon::Question: return QMessageBox::Question;
    case testools::BoxIcon::Warning: return QMessageBox::Warning;
    case testools::BoxIcon::Information: return QMessageBox::Information;
    // Any other icon value shows no icon.
    default: return QMessageBox::NoIcon;
  }
}

int32_t ShowBox(QWidget* owner, const std::string& caption, const std::string& text, uint32_t style) {
  // Without the program's QApplication no window can be shown: 0, as a box that failed.
  if (!testools::boundary::WindowsCanBeShown()) return 0;
  // The style decides buttons, icon, default and escape through ButtonsForStyle; nothing of it is
  // read here directly.
  const BoxButtons buttons = testools::ButtonsForStyle(style);
  FamilyMessageBox box(owner, buttons);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  box.setIcon(QtIcon(buttons.icon));
  std::map<QAbstractButton*, int32_t> results;
  for (size_t i = 0; i < buttons.results.size(); ++i) {
    const int32_t result = buttons.results[i];
    // Only the Cancel button takes the reject role; the answer comes from the results map, not
    // from the role.
    const auto role = result == testools::IDCANCEL ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
    QPushButton* button = box.addButton(QString::fromStdString(testools::ButtonCaption(result)), role);
    // Each button is named after its result, e.g. "button" followed by the number of IDOK, so it
    // can be found by name.
    button->setObjectName(QStringLiteral("button%1").arg(result));
    results[button] = result;
    // defaultIndex is a position in results; a value matching no position leaves Qt's default
    // choice.
    if (static_cast<int>(i) == buttons.defaultIndex) box.setDefaultButton(button);
    if (result == buttons.escapeResult) box.setEscapeButton(button);
  }
  box.exec();
  const auto chosen = results.find(box.clickedButton());
  // When clickedButton is none of the mapped buttons, the box answers escapeResult, or IDOK when
  // that is 0.
  return chosen != results.end() ? chosen->second : (buttons.escapeResult != 0 ? buttons.escapeResult : testools::IDOK);
}

}  // namespace

extern "C" {

int32_t TSRMessageBox(QWidget* owner, const char* caption, const char* text, uint32_t style) {
  return ShowBox(owner, testools::boundary::TextIn(caption), testools::boundary::TextIn(text), style);
}

// Question icon with Yes/No, or Yes/No/Cancel when withCancel is set.
int32_t TSRConfirmBox(QWidget* owner, const char* text, bool withCancel) {
  return ShowBox(owner, testools::kConfirmCaption, testools::boundary::TextIn(text),
                 testools::MB_ICONQUESTION | (withCancel ? testools::MB_YESNOCANCEL : testools::MB_YESNO));
}

// Fixed error caption with the OK style.
int32_t TSRErrorBox(QWidget* owner, const char* text) {
  return ShowBox(owner, testools::kErrorCaption, testools::boundary::TextIn(text), testools::MB_OK | testools::MB_ICONERROR);
}

int32_t TSRWarningBox(QWidget* owner, const char* text) {
  return ShowBox(owner, testools::kWarningCaption, testools::boundary::TextIn(text), testools::MB_OK | testools::MB_ICONWARNING);
}

}  // extern "C"
