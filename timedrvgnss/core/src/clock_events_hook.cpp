// The module's clock events: each line the corrections journal receives for a setting, a
// refusal, a receiver that went away or came back, or another time service also goes to the
// event server, when [TimeDrvGnss] EventCode is not 0.
#include <optional>

#include "platform/clock.h"
#include "platform/ini_file.h"
#include "timedrvgnss/project_library.h"

namespace timedrvgnss {

namespace {

using clockevents::TClockOutcome;

std::optional<TClockOutcome> AttemptOutcome(TSyncOutcome outcome) {
  switch (outcome) {
    case TSyncOutcome::Set: return TClockOutcome::Set;
    case TSyncOutcome::SetDenied: return TClockOutcome::Denied;
    case TSyncOutcome::RefusedBand:
    case TSyncOutcome::OutsideHalfHour:
    case TSyncOutcome::BeforeBuildDate:
    case TSyncOutcome::FarFuture:
    case TSyncOutcome::SamplesDisagree: return TClockOutcome::Refused;
    case TSyncOutcome::NotUsable: return std::nullopt;
  }
  // Outcomes added later are refusals: none of them sets the clock.
  return TClockOutcome::Refused;
}

// The journal's notes that are events, by the note's name.
std::optional<TClockOutcome> NoteOutcome(const std::string& event) {
  if (event == kNoteReceiverLost || event == kNotePortNotOpened) return TClockOutcome::DeviceLost;
  if (event == kNoteReceiverBack) return TClockOutcome::DeviceBack;
  if (event == kNoteOtherTimeService) return TClockOutcome::OtherTimeService;
  return std::nullopt;
}

}  // namespace

void TProjectLibrary::ReadEventSettings(const platform::IniFile& ini) {
  clockevents::TClockEventSettings settings;
  settings.EventCode = ini.ReadInteger(kSettingsSection, "EventCode", 0);
  settings.EventServer = ini.ReadString(kSettingsSection, "EventServer", "");
  // Settings read again unchanged keep the connection.
  if (clockEvents_ && settings.EventCode == EventSettings.EventCode && settings.EventServer == EventSettings.EventServer)
    return;
  EventSettings = settings;
  clockEvents_.reset();
  if (!EventSettings.Enabled()) return;
  clockEvents_ = std::make_unique<clockevents::TClockEventSender>(
      EventSettings, clockevents::TClockSource::Gnss, kSettingsSection, [this](const std::string& line) {
        if (window_) window_->AddLogLine(line);
        if (ui_) ui_->LogToShell(std::string("TimeDrvGnss: ") + line);
      });
}

void TProjectLibrary::SendClockEvent(const TSyncAttempt& attempt, const TJournalEntry& entry) {
  if (!clockEvents_) return;
  const auto outcome = AttemptOutcome(attempt.Outcome);
  if (!outcome) return;
  // The target and the clock before it: Delta is the computer's reading minus the target.
  const platform::DateTime now = platform::Now();
  const platform::DateTime target = attempt.Target != 0 ? attempt.Target : now;
  const platform::DateTime before = attempt.Target != 0 ? attempt.Target + attempt.Delta : now;
  clockEvents_->Send(*outcome, attempt.Delta * platform::kMsPerDay, target, before,
                     TCorrectionsJournal::Line(now, entry));
}

void TProjectLibrary::SendNoteEvent(const TJournalEntry& entry) {
  if (!clockEvents_) return;
  const auto outcome = NoteOutcome(entry.Event);
  if (!outcome) return;
  const platform::DateTime now = platform::Now();
  clockEvents_->Send(*outcome, 0, now, now, TCorrectionsJournal::Line(now, entry));
}

}  // namespace timedrvgnss
