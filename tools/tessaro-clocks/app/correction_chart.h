#pragma once
// The chart: each computer's corrections over time, one coloured line per computer and
// source, time across (the last hours up to now), correction in seconds up, drawn with
// QPainter. It only shows what it is given.
#include <QWidget>
#include <vector>

#include "clock_table.h"

namespace clocks_app {

class TCorrectionChart : public QWidget {
 public:
  explicit TCorrectionChart(QWidget* parent = nullptr);
  void SetSeries(std::vector<clocks::TClockTable::TSeries> series, platform::DateTime now);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<clocks::TClockTable::TSeries> series_;
  platform::DateTime now_ = 0;
};

}  // namespace clocks_app
