#pragma once
// Opening a page or address in the desktop's program for it (browser, mail program), without
// waiting for that program. Called from the window exports on the application's thread.
#include <QUrl>

namespace testools {

// Starts the desktop's opener program (xdg-open) detached through the platform, so that the
// program opened starts with no signal blocked and every signal at its default action. Qt's own
// detached start hands the caller's blocked signals on, and the window programs block SIGTERM
// and SIGINT to take them through their event loop: a browser started that way could not be
// asked to end. Without xdg-open, Qt's desktop services are asked (false without a Qt GUI
// application). True when the opener was started.
bool OpenOnDesktop(const QUrl& url);

}  // namespace testools
