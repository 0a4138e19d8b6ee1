// The four device operations, each one session on the port: take, exchange, release.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "tavor/tavor.h"
#include "tavor/texts.h"

namespace tavor {

namespace {

// Why the system refused to set the clock, in the operator's language.
std::string ClockRefusalCause(int error) {
  if (error == EPERM) return "нет права на установку системного времени (группа tessaro или CAP_SYS_TIME)";
  if (error != 0) return std::strerror(error);
  return "система отклонила новое время";
}

}  // namespace

void TTavor::RunSession(const TSettings& settings, const Bytes& request, const std::function<void()>& body) {
  ClearBuffers();
  tx_ = request;
  if (!TakePort(settings.ComNumber)) {
    NotifyError(texts::PortNotOpened(settings.ComNumber), settings);
    ReportClock(clockevents::TClockOutcome::DeviceLost, texts::PortNotOpened(settings.ComNumber));
    return;
  }
  try {
    body();
  } catch (...) {
    // A port or packing error ends the operation; the port must not stay taken.
    StopReplyTimer();
    ReleasePort(settings.ComNumber);
    throw;
  }
  ReleasePort(settings.ComNumber);
}

bool TTavor::ReadDeviceTime(const TSettings& settings) {
  RunSession(settings, {kReadRequest}, [&] {
    if (!Exchange(settings, true)) return;
    platform::DateTime device = 0, computer = 0;
    uint8_t status = 0;
    UnpackTimeReply(device, computer, status);
  });
  return true;
}

bool TTavor::SyncComputerTime(const TSettings& settings) {
  RunSession(settings, {kReadRequest}, [&] {
    if (!Exchange(settings, true)) return;
    platform::DateTime device = 0, computer = 0;
    uint8_t status = 0;
    if (!UnpackTimeReply(device, computer, status)) return;
    const int64_t discrepancy = Discrepancy(device, computer);
    if (!settings.LimitControl) {
      Trace(texts::kLimitFlagOff);
      ApplyDeviceTime(device, settings, discrepancy, status);
      return;
    }
    Trace(texts::kLimitFlagOn);
    const int64_t seconds = RoundMsToSeconds(discrepancy);
    if (seconds > settings.MaxLimit) {
      Trace(texts::kTooLarge);
      ReportClock(clockevents::TClockOutcome::Refused, texts::kTooLarge, device, computer);
      NotifyWarning(texts::kTooLarge, settings);
    } else if (seconds < settings.MinLimit) {
      Trace(texts::kNotNeeded);
      ReportClock(clockevents::TClockOutcome::NotNeeded, texts::kNotNeeded, device, computer);
      NotifyInfo(texts::kNotNeeded, settings);
    } else {
      ApplyDeviceTime(device, settings, discrepancy, status);
    }
  });
  return true;
}

bool TTavor::ApplyDeviceTime(platform::DateTime deviceTime, const TSettings& settings, int64_t discrepancyMs,
                             uint8_t status) {
  if (settings.StatusControl) {
    Trace(texts::kStatusFlagOn);
    if (status & kStatusNotSynchronised) {
      Trace(texts::kNotSynchronised);
      ReportClock(clockevents::TClockOutcome::Refused, texts::kNotSynchronised, deviceTime, platform::Now());
      NotifyWarning(texts::kNotSynchronised, settings);
      return false;
    }
  } else {
    Trace(texts::kStatusFlagOff);
  }
  platform::SystemTime local = platform::DateTimeToSystemTime(deviceTime);
  local.wMilliseconds = 0;
  errno = 0;
  const platform::DateTime before = platform::Now();  // the step the clock takes: before - deviceTime
  if (!platform::CurrentClock().SetLocalTime(local)) {
    // Reporting a refused setting as done would leave the operator believing the clock right.
    const std::string cause = ClockRefusalCause(errno);
    Trace(texts::ClockSetFailedTrace(cause));
    ReportClock(clockevents::TClockOutcome::Denied, texts::ClockSetFailedTrace(cause), deviceTime, before);
    NotifyWarning(texts::ClockSetFailedNotice(cause), settings);
    return false;
  }
  Trace(texts::kClockSet);
  ReportClock(clockevents::TClockOutcome::Set, texts::kClockSet, platform::SystemTimeToDateTime(local), before);
  NotifyInfo(texts::ClockSetDone(discrepancyMs), settings);
  return true;
}

platform::DateTime TTavor::WaitForWriteMoment() {
  // The device takes whole seconds: send while the second has just begun. Messages are not
  // served meanwhile, so the wait is kept to one second at most.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitLimitMs);
  for (;;) {
    // The reading that passes is the time sent: a second reading could already be late.
    const platform::DateTime now = platform::Now();
    int h, m, s, ms;
    platform::DecodeTime(now, h, m, s, ms);
    if (ms < kWriteMsThreshold || std::chrono::steady_clock::now() >= deadline) return now;
    // Sleep through most of the second, waking early enough for a late scheduler, then watch
    // the last milliseconds closely.
    const int untilBoundary = 1000 - ms;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, untilBoundary - kWriteWakeMarginMs)));
  }
}

bool TTavor::WriteDeviceTime(const TSettings& settings) {
  if (!IsIntegerText(settings.Password)) {
    Trace(texts::BadPassword(settings.Password));
    return true;
  }
  RunSession(settings, {}, [&] {
    const platform::SystemTime now = platform::DateTimeToSystemTime(WaitForWriteMoment());
    tx_ = BuildWriteRequest(settings.Password, now);
    Trace(texts::ComputerTime(TraceTimeText(platform::SystemTimeToDateTime(now))));
    if (!Exchange(settings, true)) {
      Trace(texts::kWrongPasswordMaybe);
    } else if (rx_.size() != 1) {
      Trace(texts::kIncorrectPacket);
    } else if (rx_[0] == kWriteAccepted) {
      Trace(texts::kDeviceTimeSet);
    } else if (rx_[0] == kWriteBadChecksum) {
      Trace(texts::kChecksumMismatch);
    }
  });
  return true;
}

bool TTavor::ResetDeviceStatus(const TSettings& settings) {
  RunSession(settings, {kResetRequest}, [&] { Exchange(settings, false); });
  return true;
}

}  // namespace tavor
