/*
 * Opens a URL on the desktop, through xdg-open when it is found, otherwise through Qt only in a
 * GUI application.
 */
#include "desktop_opener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QStandardPaths>

#include "platform/process_control.h"

namespace testools {

bool OpenOnDesktop(const QUrl& url) {
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (!opener.isEmpty()) {
    // A non-zero answer from StartDetached counts as started.
    return platform::StartDetached(opener.toStdString(), {url.toString().toStdString()}, "") != 0;
  }
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace testools
