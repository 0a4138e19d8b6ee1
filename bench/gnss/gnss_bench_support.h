#pragma once
// Pieces of the GNSS benchmarks: a host with a settings file in a temporary folder, and a clock
// that reads the real UTC time but only records what the module sets.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "test_support/temp_folder.h"
#include "timedrvgnss/project_library.h"

namespace gnss_bench {

class Host final : public IMainProjectForm {
 public:
  explicit Host(const std::string& settings) : path_(folder_.File("Tempora.ini")) {
    std::ofstream(path_) << "[TimeDrvGnss]\n" << settings;
  }
  int32_t QueryInterface(const TGUID&, void** o) override {
    *o = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t GetHostValue(int32_t code, void** value) override {
    if (code != kHostValueIniPath) return -1;
    *value = const_cast<char*>(path_.c_str());
    return 0;
  }
  int32_t HostCommand(int32_t, const TCommandArgs*) override { return -1; }

 private:
  test_support::TempFolder folder_{"gnss-bench"};
  std::string path_;
};

inline double RealUtcMs() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_nsec / 1e6;
}

// Now is the real UTC time (no zone, so hour offset 0 makes targets comparable); a set is only
// recorded, with the real time and the steady clock at the call.
class RecordingUtcClock final : public platform::Clock {
 public:
  struct Set {
    double targetUtcMs;
    double realUtcMs;
    std::chrono::steady_clock::time_point at;
  };
  platform::DateTime Now() override { return RealUtcMs() / platform::kMsPerDay + kUnixEpoch; }
  bool SetLocalTime(const platform::SystemTime& st) override {
    const auto at = std::chrono::steady_clock::now();
    const double real = RealUtcMs();
    std::lock_guard lock(mutex_);
    sets_.push_back({(platform::SystemTimeToDateTime(st) - kUnixEpoch) * platform::kMsPerDay, real, at});
    return true;
  }
  uint32_t TickCount() override { return real_.TickCount(); }
  std::vector<Set> Sets() {
    std::lock_guard lock(mutex_);
    return sets_;
  }

 private:
  static constexpr double kUnixEpoch = 25569;  // 1970-01-01 as a date-time value
  platform::SystemClock real_;
  std::mutex mutex_;
  std::vector<Set> sets_;
};

inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(values.size())));
  return values[index];
}

}  // namespace gnss_bench
