#include "platform/clock.h"

#include <cerrno>

#include <ctime>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock_step.h"

namespace platform {
namespace {

constexpr int64_t kUnixEpochDay = 25569;

int64_t RealtimeMs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Local date-time of a UTC instant given in milliseconds since 1970.
DateTime LocalFromUnixMs(int64_t unixMs) {
  int64_t secs = unixMs / 1000;
  int64_t ms = unixMs % 1000;
  if (ms < 0) {
    ms += 1000;
    --secs;
  }
  const time_t t = static_cast<time_t>(secs);
  tm local{};
  localtime_r(&t, &local);
  // Local seconds since 1970 as if the local wall clock were UTC.
  const int64_t localSecs = secs + local.tm_gmtoff;
  const double days = static_cast<double>(localSecs) / 86400.0 + static_cast<double>(ms) / kMsPerDay;
  return days + static_cast<double>(kUnixEpochDay);
}

uint32_t MonotonicMs32() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

std::atomic<Clock*> g_installed{nullptr};

constexpr int64_t kOffsetNotStarted = INT64_MIN;

}  // namespace

// The offset of the process's simulated clock, in milliseconds ahead of the real clock. Every
// binary carries its own copy of this layer, so this one object has default visibility and a
// fixed name: the shell program exports its copy (tempora/app/exports.list) and the dynamic
// linker binds the copy of each module it loads to the program's, while a binary whose process
// exports none (a test program, a module loaded elsewhere) keeps its own. The public libraries'
// version scripts keep their copies local. Constant-initialised, so that no binary's start-up
// order matters; its type is shared between separately built binaries: never change it, add
// a new object under a new name instead.
__attribute__((visibility("default"))) std::atomic<int64_t> g_simulatedClockOffsetMs{kOffsetNotStarted};
static_assert(std::atomic<int64_t>::is_always_lock_free);

namespace {

Clock& EnvironmentClock() {
  static Clock* const chosen = []() -> Clock* {
    const char* env = std::getenv("TESSARO_CLOCK");
    if (env && std::strncmp(env, "simulated", 9) == 0) {
      double offset = 0;
      if (env[9] == ':') offset = std::strtod(env + 10, nullptr);
      return SimulatedClock::ProcessWide(offset);
    }
    return new SystemClock();
  }();
  return *chosen;
}

}  // namespace

bool LocalTimeToUnixMs(const SystemTime& st, int64_t& unixMs) {
  DateTime check;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, check) ||
      !TryEncodeTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, check))
    return false;
  tm local{};
  local.tm_year = st.wYear - 1900;
  local.tm_mon = st.wMonth - 1;
  local.tm_mday = st.wDay;
  local.tm_hour = st.wHour;
  local.tm_min = st.wMinute;
  local.tm_sec = st.wSecond;
  local.tm_isdst = -1;
  const time_t t = mktime(&local);
  if (t == static_cast<time_t>(-1)) return false;
  unixMs = static_cast<int64_t>(t) * 1000 + st.wMilliseconds;
  return true;
}

int64_t Clock::NowUnixMs() {
  int64_t unixMs = 0;
  LocalTimeToUnixMs(DateTimeToSystemTime(Now()), unixMs);
  return unixMs;
}

DateTime SystemClock::Now() { return LocalFromUnixMs(RealtimeMs()); }
int64_t SystemClock::NowUnixMs() { return RealtimeMs(); }

bool SystemClock::SetLocalTime(const SystemTime& local) {
  int64_t unixMs;
  if (!LocalTimeToUnixMs(local, unixMs)) return false;
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(unixMs / 1000);
  ts.tv_nsec = static_cast<long>((unixMs % 1000) * 1000000);
  // A service started with CAP_SYS_TIME (AmbientCapabilities in its unit) sets the clock itself;
  // everyone else is refused here without any change and steps it through the privileged program.
  if (clock_settime(CLOCK_REALTIME, &ts) == 0) return true;
  if (errno != EPERM) return false;
  return StepClockTo(unixMs * 1'000'000);
}

uint32_t SystemClock::TickCount() { return MonotonicMs32(); }

SimulatedClock::SimulatedClock(double offsetSeconds) : ownOffsetMs_(std::llround(offsetSeconds * 1000.0)) {}

SimulatedClock* SimulatedClock::ProcessWide(double offsetSeconds) {
  int64_t notStarted = kOffsetNotStarted;
  g_simulatedClockOffsetMs.compare_exchange_strong(notStarted, std::llround(offsetSeconds * 1000.0));
  return new SimulatedClock(g_simulatedClockOffsetMs);
}

DateTime SimulatedClock::Now() { return LocalFromUnixMs(NowUnixMs()); }

int64_t SimulatedClock::NowUnixMs() { return RealtimeMs() + offsetMs_->load(); }

bool SimulatedClock::SetLocalTime(const SystemTime& local) {
  int64_t unixMs;
  if (!LocalTimeToUnixMs(local, unixMs)) return false;
  offsetMs_->store(unixMs - RealtimeMs());
  return true;
}

uint32_t SimulatedClock::TickCount() { return MonotonicMs32(); }

double SimulatedClock::OffsetSeconds() const { return static_cast<double>(offsetMs_->load()) / 1000.0; }

FakeClock::FakeClock(DateTime now, uint32_t tick) : now_(now), tick_(tick) {}

DateTime FakeClock::Now() {
  std::lock_guard lock(mutex_);
  return now_;
}

bool FakeClock::SetLocalTime(const SystemTime& local) {
  std::lock_guard lock(mutex_);
  sets_.push_back(local);
  if (failSets_) return false;
  DateTime d, t;
  if (!TryEncodeDate(local.wYear, local.wMonth, local.wDay, d) ||
      !TryEncodeTime(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds, t))
    return false;
  now_ = d + t;
  unixMs_.reset();
  return true;
}

uint32_t FakeClock::TickCount() {
  std::lock_guard lock(mutex_);
  return tick_;
}

int64_t FakeClock::NowUnixMs() {
  {
    std::lock_guard lock(mutex_);
    if (unixMs_) return *unixMs_;
  }
  return Clock::NowUnixMs();
}

void FakeClock::SetNow(DateTime now) {
  std::lock_guard lock(mutex_);
  now_ = now;
  unixMs_.reset();
}

void FakeClock::SetNowUnixMs(int64_t unixMs) {
  std::lock_guard lock(mutex_);
  unixMs_ = unixMs;
  now_ = LocalFromUnixMs(unixMs);
}

void FakeClock::Advance(double ms) {
  std::lock_guard lock(mutex_);
  if (unixMs_) {
    *unixMs_ += static_cast<int64_t>(ms);
    now_ = LocalFromUnixMs(*unixMs_);
  } else {
    now_ += ms / kMsPerDay;
  }
  tick_ += static_cast<uint32_t>(static_cast<int64_t>(ms));
}

void FakeClock::SetTick(uint32_t tick) {
  std::lock_guard lock(mutex_);
  tick_ = tick;
}

void FakeClock::SetFailSets(bool fail) {
  std::lock_guard lock(mutex_);
  failSets_ = fail;
}

std::vector<SystemTime> FakeClock::Sets() const {
  std::lock_guard lock(mutex_);
  return sets_;
}

Clock& CurrentClock() {
  Clock* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : EnvironmentClock();
}

void UseClock(Clock* clock) { g_installed.store(clock, std::memory_order_release); }

Clock* ScopedClock::InstalledClock() { return g_installed.load(std::memory_order_acquire); }

DateTime Now() { return CurrentClock().Now(); }
int64_t NowUnixMs() { return CurrentClock().NowUnixMs(); }
uint32_t TickCount() { return CurrentClock().TickCount(); }

}  // namespace platform
