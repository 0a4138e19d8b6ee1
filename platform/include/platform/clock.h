#pragma once
// The computer's clock as the programs see it: local now, setting the local clock, and the
// 32-bit millisecond tick count. Logic code reaches the clock only through CurrentClock(), so
// tests and demos can swap in a fake or a simulated clock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/datetime.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;                                // local date and time
  virtual bool SetLocalTime(const SystemTime& local) = 0;    // true when the clock was set
  virtual uint32_t TickCount() = 0;                          // ms since start-up, wraps at 2^32
  // The moment of Now() as UTC milliseconds since 1970. Local time repeats in the hour the
  // clocks go back, so what depends on the zone's state asks this, not Now(). A clock that only
  // knows local time answers through LocalTimeToUnixMs (one of two repeated moments).
  virtual int64_t NowUnixMs();
};

// The real clock: clock_gettime/clock_settime(CLOCK_REALTIME), local time by the tz database.
// Setting calls clock_settime when the process holds CAP_SYS_TIME (a service given it by its
// unit), else steps the clock through tessaro-clock-step (platform/clock_step.h), which only
// root and members of group tessaro may run. False with errno EPERM when neither may set it.
class SystemClock : public Clock {
 public:
  DateTime Now() override;
  bool SetLocalTime(const SystemTime& local) override;
  uint32_t TickCount() override;
  int64_t NowUnixMs() override;
};

// The real clock shifted by an offset kept in this process: setting it only moves the offset.
// Selected by TESSARO_CLOCK=simulated[:offset_seconds]. An object made by the constructor has
// an offset of its own; the process's simulated clock (ProcessWide) keeps its offset in the one
// place that the shell program shares with the modules it loads (see clock.cpp), so that a
// module setting its clock moves the shell's too.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(double offsetSeconds = 0);
  // A clock on the process's shared offset; `offsetSeconds` starts that offset unless another
  // binary of the process has already started it. The caller owns the object.
  static SimulatedClock* ProcessWide(double offsetSeconds);
  DateTime Now() override;
  bool SetLocalTime(const SystemTime& local) override;
  uint32_t TickCount() override;
  int64_t NowUnixMs() override;
  double OffsetSeconds() const;

 private:
  explicit SimulatedClock(std::atomic<int64_t>& offsetMs) : offsetMs_(&offsetMs) {}
  std::atomic<int64_t> ownOffsetMs_{0};
  std::atomic<int64_t>* offsetMs_ = &ownOffsetMs_;  // several threads read and set it
};

// Test double: now and tick count are whatever the test says; every set is recorded and
// moves now to the time set (unless the test asks the set to fail). A test that drives it by
// UTC (SetNowUnixMs) gets local time from the zone, also through a repeated hour, and Advance
// then moves the UTC moment.
class FakeClock : public Clock {
 public:
  explicit FakeClock(DateTime now = 0, uint32_t tick = 0);
  DateTime Now() override;
  bool SetLocalTime(const SystemTime& local) override;
  uint32_t TickCount() override;

  int64_t NowUnixMs() override;

  void SetNow(DateTime now);
  void SetNowUnixMs(int64_t unixMs);
  void Advance(double ms);             // moves now and the tick count together
  void SetTick(uint32_t tick);
  void SetFailSets(bool fail);
  std::vector<SystemTime> Sets() const;

 private:
  mutable std::mutex mutex_;
  DateTime now_;
  std::optional<int64_t> unixMs_;  // while the test drives the clock by UTC
  uint32_t tick_;
  bool failSets_ = false;
  std::vector<SystemTime> sets_;
};

// The clock in force for the process: the one installed by UseClock, else the one chosen by
// TESSARO_CLOCK ("system", the default, or "simulated[:offset_seconds]").
Clock& CurrentClock();
// Installs a clock for the process (nullptr goes back to the environment's choice). The caller
// keeps ownership and must keep it alive while installed.
void UseClock(Clock* clock);

// UTC milliseconds since 1970 of a local wall-clock time, by the tz database in force; in a
// repeated hour the first occurrence is taken. False for a date or time that does not exist.
bool LocalTimeToUnixMs(const SystemTime& local, int64_t& unixMs);

// Shorthands for CurrentClock().
DateTime Now();
int64_t NowUnixMs();
uint32_t TickCount();

// RAII installation for tests.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) : previous_(InstalledClock()) { UseClock(&clock); }
  ~ScopedClock() { UseClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  static Clock* InstalledClock();
  Clock* previous_;
};

}  // namespace platform
