#include "tavor/clock_events.h"

#include "platform/registry.h"
#include "tavor/settings.h"

namespace tavor {

clockevents::TClockEventSettings LoadEventSettings() {
  clockevents::TClockEventSettings settings;
  try {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(kSettingsKey)) return settings;
    if (reg.ValueExists("EventCode")) settings.EventCode = reg.ReadInteger("EventCode");
    if (reg.ValueExists("EventServer")) settings.EventServer = reg.ReadString("EventServer");
  } catch (const std::exception&) {
    return {};  // a value of the wrong type: no events rather than events somewhere else
  }
  return settings;
}

TTavorClockEvents::TTavorClockEvents(TTavor& link, clockevents::TClockEventSettings settings,
                                     std::function<void(const std::string&)> log)
    : link_(link), sender_(std::move(settings), clockevents::TClockSource::Tavor, "Tavor", std::move(log)) {
  if (sender_.Enabled()) link_.OnClockReport = [this](const TClockReport& report) { OnReport(report); };
}

TTavorClockEvents::~TTavorClockEvents() {
  if (sender_.Enabled()) link_.OnClockReport = nullptr;
}

void TTavorClockEvents::OnReport(const TClockReport& report) {
  using clockevents::TClockOutcome;
  if (report.Outcome == TClockOutcome::DeviceBack) {
    if (!deviceLost_) return;
    deviceLost_ = false;
  } else if (report.Outcome == TClockOutcome::DeviceLost) {
    // Each silent exchange is in the log; the event says it once until the device answers.
    if (deviceLost_) return;
    deviceLost_ = true;
  }
  sender_.Send(report.Outcome, report.CorrectionMs, report.TimeSet, report.TimeBefore, report.Line);
}

}  // namespace tavor
