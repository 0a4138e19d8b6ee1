/*
 * Draws the correction history as one line with dots per series against time, with a scale on the
 * left and a legend on the right. SetSeries stores the series and the time they were taken for,
 * then asks for a repaint. paintEvent works out the time span and the vertical scale again from
 * the stored data on every paint.
 */
#include "correction_chart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace clocks_app {

namespace {

// There are six colours, reused in turn when more series are drawn (index modulo their count).
const QColor kColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                           QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b)};
constexpr int kMargin = 48;  // px, room for the scale's labels

}  // namespace

TCorrectionChart::TCorrectionChart(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(220);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TCorrectionChart::SetSeries(std::vector<clocks::TClockTable::TSeries> series, platform::DateTime now) {
  series_ = std::move(series);
  now_ = now;
  update();
}

void TCorrectionChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Leaves kMargin on the left for the scale labels, 150 px on the right for the legend, 12 px at
  // the top and 28 px at the bottom for the time labels.
  const QRectF plot(kMargin, 12, width() - kMargin - 150, height() - 12 - 28);
  // A widget too small for a useful plot draws nothing.
  if (plot.width() < 20 || plot.height() < 20) return;

  // Time span: from the oldest point (at least two minutes) to now; scale: the largest size.
  double from = now_ - 2.0 / 1440, largestS = 0.5;
  for (const auto& s : series_)
    for (const auto& p : s.Points) {
      from = std::min(from, p.Arrival);
      largestS = std::max(largestS, std::fabs(p.CorrectionMs / 1000.0));
    }
  // The lower bound keeps x() from dividing by zero.
  const double span = std::max(now_ - from, 1e-9);
  auto x = [&](double t) { return plot.left() + (t - from) / span * plot.width(); };
  // Zero sits at the vertical centre and ±largestS at the edges: with largestS 0.5, a 250 ms
  // correction is drawn a quarter of the plot height above the centre.
  auto y = [&](double s) { return plot.center().y() - s / largestS * plot.height() / 2; };

  painter.setPen(QPen(Qt::lightGray, 1));
  painter.drawRect(plot);
  painter.drawLine(QPointF(plot.left(), y(0)), QPointF(plot.right(), y(0)));
  painter.setPen(Qt::darkGray);
  painter.drawText(QRectF(0, y(largestS) - 8, kMargin - 4, 16), Qt::AlignRight,
                   QString("+%1 s").arg(largestS, 0, 'g', 3));
  painter.drawText(QRectF(0, y(0) - 8, kMargin - 4, 16), Qt::AlignRight, "0");
  painter.drawText(QRectF(0, y(-largestS) - 8, kMargin - 4, 16), Qt::AlignRight,
                   QString("-%1 s").arg(largestS, 0, 'g', 3));
  // The span in days times 1440 gives minutes. A span of 150 minutes is labelled "−2 h" (whole
  // hours by integer division), and anything under 120 minutes is labelled in minutes.
  const int minutes = static_cast<int>(std::lround(span * 1440));
  painter.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width(), 20), Qt::AlignLeft,
                   minutes >= 120 ? QString("−%1 h").arg(minutes / 60) : QString("−%1 min").arg(minutes));
  painter.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width(), 20), Qt::AlignRight, "now");

  int index = 0;
  for (const auto& s : series_) {
    const QColor colour = kColours[index % std::size(kColours)];
    QPainterPath path;
    for (size_t i = 0; i < s.Points.size(); ++i) {
      const QPointF point(x(s.Points[i].Arrival), y(s.Points[i].CorrectionMs / 1000.0));
      // A one-point series makes a path with no line, so only its dot shows.
      if (i == 0) path.moveTo(point); else path.lineTo(point);
    }
    painter.setPen(QPen(colour, 2));
    painter.drawPath(path);
    painter.setBrush(colour);
    for (const auto& p : s.Points) painter.drawEllipse(QPointF(x(p.Arrival), y(p.CorrectionMs / 1000.0)), 3, 3);
    painter.setBrush(Qt::NoBrush);
    const QRectF legend(plot.right() + 10, plot.top() + index * 20, 140, 18);
    painter.fillRect(QRectF(legend.left(), legend.top() + 5, 12, 8), colour);
    painter.setPen(Qt::black);
    painter.drawText(legend.adjusted(16, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(s.Computer + " " + clockevents::SourceName(s.Source)));
    ++index;
  }
}

}  // namespace clocks_app
