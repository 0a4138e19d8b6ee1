#include "tavor/controller.h"

#include <cmath>
#include <cstdio>

#include "otherutils/schedule_mask.h"
#include "platform/clock.h"
#include "platform/system_journal.h"
#include "platform/time_service_probe.h"
#include "platform/timezone.h"
#include "tavor/texts.h"

namespace tavor {

namespace {

std::string ClockText(platform::DateTime value) {
  int h, m, s, ms;
  platform::DecodeTime(value, h, m, s, ms);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, m, s);
  return text;
}

const char* CommandLine(DeviceCommand command) {
  switch (command) {
    case DeviceCommand::Read: return "Чтение текущего времени и статусной информации с Тавор.";
    case DeviceCommand::Sync: return "Сеанс корректировки системного времени от Тавор.";
    case DeviceCommand::Write: return "Установка времени на Тавор.";
    case DeviceCommand::Reset: return "Сброс статусной информации Тавор.";
  }
  return "";
}

}  // namespace

uint32_t CurrentTimeZoneState() {
  // The zone's state at the program's own clock (simulated or real), taken from that clock's UTC
  // moment: its local time repeats in the hour the clocks go back.
  platform::TimeZoneInformation info;
  return platform::GetTimeZoneInformation(info);
}

TTavorController::TTavorController(TSettings& settings, TTavor& link, ITavorView& view,
                                   TimeZoneStateSource timeZoneState,
                                   std::optional<platform::TimeServiceRoots> timeServices)
    : settings_(settings),
      link_(link),
      view_(view),
      timeZoneSource_(std::move(timeZoneState)),
      timeServices_(std::move(timeServices)) {
  currentTick_ = previousTick_ = platform::Now();
}

void TTavorController::TakeTickTime() {
  currentTick_ = platform::Now();
  view_.ShowCurrentTime("Текущее время ЭВМ " + ClockText(currentTick_));
}

void TTavorController::Start() {
  busy_ = false;
  TakeTickTime();
  previousTick_ = currentTick_;
  timeZoneState_ = timeZoneSource_();
  AddLogLine("Начало работы модуля Тавор.", kWindowLine);
}

void TTavorController::StartSchedule() {
  scheduleActive_ = false;
  NoteScheduleState();
  RecomputeNextSync();
  if (settings_.ConnectAtStartup && settings_.ScheduleActive) RunCommand(DeviceCommand::Sync);
}

void TTavorController::RecomputeNextSync() {
  try {
    settings_.NextSyncTime = otherutils::NextScheduleTime(settings_.ScheduleMask, platform::Now());
    invalidMask_.reset();
  } catch (const platform::EConvertError& e) {
    // The previous moment would have passed at the next tick, and every correction would try the
    // mask again: one typo, a correction and an error line every second.
    if (!ScheduleWaitsForMask()) {
      invalidMask_ = settings_.ScheduleMask;
      AddLogLine(texts::BadScheduleMask(settings_.ScheduleMask, e.what()), kWindowLine);
    }
  }
  RefreshSchedulePane();
}

void TTavorController::RefreshSchedulePane() {
  if (settings_.ScheduleActive && ScheduleWaitsForMask()) return view_.ShowSchedule(texts::kScheduleWaitsForMask);
  view_.ShowSchedule(settings_.ScheduleActive ? "Ожидается " + ClockText(settings_.NextSyncTime)
                                              : std::string("Функция работы по расписанию отключена"));
}

void TTavorController::NoteScheduleState() {
  const bool switchedOn = settings_.ScheduleActive && !scheduleActive_;
  scheduleActive_ = settings_.ScheduleActive;
  if (!switchedOn || shutDown_ || !timeServices_) return;
  if (const std::string other = platform::OtherTimeService(*timeServices_); !other.empty()) {
    AddLogLine(platform::OtherTimeServiceWarning(other), kWindowLine);
    link_.ReportClock(clockevents::TClockOutcome::OtherTimeService, platform::OtherTimeServiceWarning(other));
  }
}

void TTavorController::ApplyParameters() {
  NoteScheduleState();
  RecomputeNextSync();
  SaveSettings(settings_);
  RefreshSchedulePane();
}

void TTavorController::Shutdown() {
  shutDown_ = true;
  AddLogLine("Окончание работы модуля Тавор.", kWindowLine);
}

void TTavorController::Tick() {
  TakeTickTime();
  if (settings_.ScheduleActive) {
    if (currentTick_ >= settings_.NextSyncTime && !ScheduleWaitsForMask())
      RunCommand(DeviceCommand::Sync);
    else if (std::fabs(currentTick_ - previousTick_) >= kClockJumpDays)
      RunCommand(DeviceCommand::Sync);  // the clock jumped, e.g. changed by hand
  }
  previousTick_ = currentTick_;
  const uint32_t zone = timeZoneSource_();
  if (zone != timeZoneState_) {
    if (timeZoneState_ == 2 && zone == 1) AddLogLine("Обнаружен переход на стандартное время!", kWindowLine);
    if (timeZoneState_ == 1 && zone == 2) AddLogLine("Обнаружен переход на летнее время!", kWindowLine);
    // Stored before the write: a forced write that meets the busy flag is not retried.
    timeZoneState_ = zone;
    AddLogLine("Необходима принудительная установка времени Тавор!", kWindowLine);
    RunCommand(DeviceCommand::Write);
  }
}

void TTavorController::RunCommand(DeviceCommand command) {
  if (busy_) return;
  view_.StartTrayAnimation();
  busy_ = true;
  try {
    AddLogLine(CommandLine(command), kWindowLine);
    switch (command) {
      case DeviceCommand::Read: link_.ReadDeviceTime(settings_); break;
      case DeviceCommand::Sync: link_.SyncComputerTime(settings_); break;
      case DeviceCommand::Write: link_.WriteDeviceTime(settings_); break;
      case DeviceCommand::Reset: link_.ResetDeviceStatus(settings_); break;
    }
    if (command == DeviceCommand::Sync || command == DeviceCommand::Write) RecomputeNextSync();
  } catch (...) {
    // A failed command must not leave the program busy for good: commands and the schedule
    // would never run again.
    view_.StopTrayAnimation();
    busy_ = false;
    throw;
  }
  view_.StopTrayAnimation();
  busy_ = false;
}

void TTavorController::AddLogLine(const std::string& text, int kind) {
  const TDailyLog::Outcome out = log_.Add(text, kind, currentTick_, platform::Now(), settings_);
  // The operator's lines (start, stop, each command and its outcome) go to the system's journal too.
  if (kind == kWindowLine) platform::SystemJournalLine("tavor: " + text);
  if (settings_.MaxLogStrings > 0) {
    view_.AppendLogLine(out.line, settings_.MaxLogStrings);
    if (!out.failure.empty()) view_.AppendLogLine(FormatLogLine(out.failure, kWindowLine, platform::Now()),
                                                  settings_.MaxLogStrings);
  }
}

}  // namespace tavor
