#pragma once
// The program's icons, painted at run time: a clock face for the window and the tray (image 0)
// and the frames of the tray animation shown while a device command runs (hand positions).
#include <QIcon>

namespace tavor_app {

inline constexpr int kAnimationFrames = 8;
inline constexpr int kAnimationStepMs = 100;

// frame 0: the resting icon; 1..kAnimationFrames-1: the moving hand.
QIcon ClockIcon(int frame = 0);

}  // namespace tavor_app
