/*
 * Paints the program's clock icon at run time as a 16 and a 32 pixel pixmap in one QIcon: frame 0
 * gives a blue resting face, and any other frame gives an orange face whose long hand has stepped
 * on.
 */
#include "tray_icons.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace tavor_app {

QIcon ClockIcon(int frame) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF face(1, 1, size - 2, size - 2);
    p.setBrush(frame == 0 ? QColor(30, 110, 200) : QColor(220, 130, 20));
    p.setPen(QPen(Qt::white, size / 16.0));
    p.drawEllipse(face);
    const QPointF centre = face.center();
    // Each frame turns the hand by one eighth of a turn; frame 3 gives 3 * 2π / 8, i.e. 135
    // degrees. Frame 0 uses 1.5 steps, i.e. 67.5 degrees.
    const double angle = (frame == 0 ? 1.5 : frame) * 2 * M_PI / kAnimationFrames;
    const double r = size * 0.36;
    p.setPen(QPen(Qt::white, size / 10.0, Qt::SolidLine, Qt::RoundCap));
    // Sin for x and minus cos for y measure the angle clockwise from twelve, because y grows
    // downward.
    p.drawLine(centre, centre + QPointF(r * std::sin(angle), -r * std::cos(angle)));
    p.drawLine(centre, centre + QPointF(0, -r * 0.7));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace tavor_app
