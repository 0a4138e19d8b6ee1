#pragma once
// What the main window decides, without the window: the busy flag and the wrapper around the
// four device commands, the one-second tick with the schedule, clock-jump and daylight-change
// rules, and the log writer that feeds both the pane and the daily files.
//
// Runs on the main thread. Device commands pump messages while they wait, so Tick and the
// commands may be re-entered from inside a command; the busy flag keeps a second command out.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "platform/time_service_probe.h"
#include "tavor/daily_log.h"
#include "tavor/settings.h"
#include "tavor/tavor.h"

namespace tavor {

// The window as the controller sees it.
class ITavorView {
 public:
  virtual ~ITavorView() = default;
  virtual void ShowCurrentTime(const std::string& text) = 0;  // left pane of the status bar
  virtual void ShowSchedule(const std::string& text) = 0;     // right pane of the status bar
  // Appends a line to the log pane and keeps at most `maxLines` there.
  virtual void AppendLogLine(const std::string& line, int32_t maxLines) = 0;
  virtual void StartTrayAnimation() = 0;
  virtual void StopTrayAnimation() = 0;  // returns once the animation is back at its first image
};

enum class DeviceCommand { Read, Sync, Write, Reset };

inline constexpr int kMainTimerMs = 1000;
inline constexpr double kClockJumpDays = 1.0 / 1440;  // 60 s between two ticks is a jump

// 0 unknown, 1 standard time, 2 daylight time, as the zone reports for the current clock.
using TimeZoneStateSource = std::function<uint32_t()>;
uint32_t CurrentTimeZoneState();

class TTavorController {
 public:
  // `timeServices`: where to look for another program that disciplines the clock; the program
  // passes the system's (platform::TimeServiceRoots{}), none looks nowhere.
  TTavorController(TSettings& settings, TTavor& link, ITavorView& view,
                   TimeZoneStateSource timeZoneState = CurrentTimeZoneState,
                   std::optional<platform::TimeServiceRoots> timeServices = std::nullopt);

  // Window creation: tick times, zone state, the start line.
  void Start();
  // After the timer has started: the first scheduled moment; a correction at start-up if asked.
  // Each time the schedule becomes active (here, or switched on in ApplyParameters) one line
  // warns when another time service keeps the clock.
  void StartSchedule();
  void Tick();
  void RunCommand(DeviceCommand command);
  // The parameters panel has been copied into the record: schedule, save, status pane.
  void ApplyParameters();
  // A mask that does not convert is logged once; the schedule then waits for another mask
  // (ScheduleWaitsForMask) instead of correcting at every tick.
  void RecomputeNextSync();
  bool ScheduleWaitsForMask() const { return invalidMask_ && *invalidMask_ == settings_.ScheduleMask; }
  void RefreshSchedulePane();
  void Shutdown();

  void AddLogLine(const std::string& text, int kind);

  bool Busy() const { return busy_; }
  void SetBusy(bool busy) { busy_ = busy; }
  platform::DateTime CurrentTick() const { return currentTick_; }
  uint32_t TimeZoneState() const { return timeZoneState_; }
  const TDailyLog& DailyLog() const { return log_; }

 private:
  void TakeTickTime();
  void NoteScheduleState();

  TSettings& settings_;
  TTavor& link_;
  ITavorView& view_;
  TimeZoneStateSource timeZoneSource_;
  TDailyLog log_;
  bool busy_ = false;
  platform::DateTime currentTick_ = 0;
  platform::DateTime previousTick_ = 0;
  uint32_t timeZoneState_ = 0;
  std::optional<platform::TimeServiceRoots> timeServices_;
  bool scheduleActive_ = false;  // as last seen by StartSchedule or ApplyParameters
  bool shutDown_ = false;        // the closing window's last save warns of nothing
  std::optional<std::string> invalidMask_;  // the mask that last failed to convert
};

}  // namespace tavor
