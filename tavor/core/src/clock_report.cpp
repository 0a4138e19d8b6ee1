// The link's clock reports: handed to whoever listens (the program's clock events).
#include "platform/clock.h"
#include "tavor/tavor.h"

namespace tavor {

void TTavor::ReportClock(clockevents::TClockOutcome outcome, const std::string& line, platform::DateTime timeSet,
                         platform::DateTime timeBefore) {
  if (!OnClockReport) return;
  TClockReport report;
  report.Outcome = outcome;
  report.Line = line;
  if (timeSet == 0) timeSet = timeBefore = platform::Now();
  report.TimeSet = timeSet;
  report.TimeBefore = timeBefore;
  report.CorrectionMs = (timeBefore - timeSet) * platform::kMsPerDay;
  OnClockReport(report);
}

}  // namespace tavor
