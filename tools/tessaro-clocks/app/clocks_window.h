#pragma once
// The monitor's window: the table (trouble first, stale rows greyed and marked) over the chart,
// refreshed every second from the model. It only shows; the model is fed elsewhere.
#include <QMainWindow>
#include <QTableWidget>

#include "clock_table.h"
#include "correction_chart.h"

namespace clocks_app {

inline constexpr int kRefreshMs = 1000;

class TClocksWindow : public QMainWindow {
 public:
  explicit TClocksWindow(const clocks::TClockTable& table, QWidget* parent = nullptr);
  void Refresh();

 private:
  const clocks::TClockTable& table_;
  QTableWidget* grid_;
  TCorrectionChart* chart_;
};

}  // namespace clocks_app
