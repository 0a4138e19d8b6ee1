#pragma once
// What the device link needs of the window's tray icon: hide the balloon that is showing and
// show a new one. The main window implements it; tests record the calls.
#include <string>

namespace tavor {

enum class BalloonIcon { Error, Warning, Info };

class ITrayNotifier {
 public:
  virtual ~ITrayNotifier() = default;
  virtual void HideBalloon() = 0;
  virtual void ShowBalloon(const std::string& title, BalloonIcon icon, const std::string& text, int timeoutMs) = 0;
};

}  // namespace tavor
