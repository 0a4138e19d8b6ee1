/*
 * Builds the monitor window: a ten-column read-only table above a correction chart in a vertical
 * splitter, both refilled from the clock table model. A timer calls Refresh every kRefreshMs, and
 * the constructor calls it once. Refresh takes one current time and passes it to both Rows and
 * Chart, so the table and the chart are computed for the same moment.
 */
#include "clocks_window.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTimer>

#include "platform/clock.h"
#include "table_text.h"

namespace clocks_app {

// The model is held by reference, not copied, so it must outlive the window.
TClocksWindow::TClocksWindow(const clocks::TClockTable& table, QWidget* parent)
    : QMainWindow(parent), table_(table), grid_(new QTableWidget(this)), chart_(new TCorrectionChart(this)) {
  setWindowTitle("tessaro-clocks");
  grid_->setColumnCount(10);
  grid_->setHorizontalHeaderLabels({"State", "Computer", "Source", "Last", "Max 1 h", "Max 24 h", "Refusals",
                                    "Device", "Age", "Last event"});
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->horizontalHeader()->setStretchLastSection(true);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(grid_);
  split->addWidget(chart_);
  setCentralWidget(split);
  resize(980, 560);
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { Refresh(); });
  timer->start(kRefreshMs);
  // Fills the window at once instead of leaving it empty until the first timer tick.
  Refresh();
}

void TClocksWindow::Refresh() {
  const platform::DateTime now = platform::Now();
  const auto rows = table_.Rows(now);
  // The row count follows the model on each refresh, and setItem replaces every cell's item, so no
  // row or cell keeps old contents.
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const clocks::TClockRow& r = rows[static_cast<size_t>(i)];
    const QStringList cells = {
        clocks::TroubleName(r.Trouble),
        QString::fromStdString(r.Computer),
        clockevents::SourceName(r.Source),
        QString::fromStdString(r.HasCorrection ? clocks::CorrectionText(r.LastCorrectionMs) : "-"),
        QString::fromStdString(r.HasCorrection ? clocks::CorrectionText(r.LargestHourMs) : "-"),
        QString::fromStdString(r.HasCorrection ? clocks::CorrectionText(r.LargestDayMs) : "-"),
        QString::number(r.RefusalsDay),
        clocks::DeviceStateName(r.Device),
        QString::fromStdString(clocks::AgeText(r.AgeDays)),
        QString::fromStdString(std::string(clockevents::OutcomeName(r.LastOutcome)) + ": " + r.LastLine)};
    // A stale row is grey whatever its trouble. Otherwise the comparison relies on the TTrouble
    // order: Refusals and every value after it get red, LargeCorrection gets yellow, and the rest
    // get white.
    const QColor background = r.Stale ? QColor(0xdd, 0xdd, 0xdd)
                              : r.Trouble >= clocks::TTrouble::Refusals ? QColor(0xff, 0xd8, 0xd0)
                              : r.Trouble == clocks::TTrouble::LargeCorrection ? QColor(0xff, 0xf2, 0xc0)
                                                                                : QColor(Qt::white);
    // The cell list has ten entries, one per header column set in the constructor.
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setBackground(background);
      if (r.Stale) item->setForeground(Qt::darkGray);
      grid_->setItem(i, c, item);
    }
  }
  grid_->resizeColumnsToContents();
  chart_->SetSeries(table_.Chart(now), now);
}

}  // namespace clocks_app
