// Exports: window layouts in HKEY_CURRENT_USER, and filling an empty edit box with a default.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include "TesTools.h"
#include "c_boundary.h"
#include "testools/form_layout.h"

namespace {

testools::RestoredWindows& Restored() {
  static testools::RestoredWindows restored;  // for the library's lifetime
  return restored;
}

std::vector<testools::WindowBounds> ScreenAreas() {
  std::vector<testools::WindowBounds> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  const auto add = [&areas](const QScreen* screen) {
    const QRect r = screen->availableGeometry();
    areas.push_back({r.x(), r.y(), r.width(), r.height()});
  };
  if (primary != nullptr) add(primary);  // a window off every screen comes back onto this one
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) add(screen);
  }
  return areas;
}

}  // namespace

extern "C" {

void SaveFormLayout(QWidget* window, const char* keyText) {
  const std::string key = testools::boundary::TextIn(keyText);
  if (window == nullptr) return;
  const testools::WindowBounds bounds{window->x(), window->y(), window->width(), window->height()};
  testools::WriteLayoutValue(key, window->objectName().toStdString(),
                             testools::LayoutValueOf(window->isMaximized(), bounds));
}

void RestoreFormLayout(QWidget* window, const char* keyText) {
  const std::string key = testools::boundary::TextIn(keyText);
  if (window == nullptr || !Restored().FirstTime(window->objectName().toStdString())) return;
  std::string value;
  if (!testools::ReadLayoutValue(key, window->objectName().toStdString(), value)) return;
  const testools::StoredLayout layout = testools::ParseLayoutValue(value);
  if (layout.maximized) {
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return;
  }
  if (layout.Empty()) return;
  testools::WindowBounds bounds{layout.left.value_or(window->x()), layout.top.value_or(window->y()),
                                layout.width.value_or(window->width()), layout.height.value_or(window->height())};
  // A layout saved on a monitor that is gone must not hide the window.
  bounds = testools::OntoScreens(bounds, ScreenAreas());
  window->move(bounds.left, bounds.top);
  window->resize(bounds.width, bounds.height);
}

void AutoFillDefault(QLineEdit* edit, bool upperCase, const char* defaultText) {
  if (edit == nullptr) return;
  const bool filled = edit->text().isEmpty();
  if (filled) edit->setText(QString::fromStdString(testools::boundary::TextIn(defaultText)));
  if (upperCase) edit->setText(edit->text().toUpper());
  if (filled) edit->selectAll();  // the default stays selected, ready to be typed over
}

}  // extern "C"
