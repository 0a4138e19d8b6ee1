#pragma once
// Helpers of the device module's tests: a clock pinned by the test (with a live tick count, so
// that pauses still end), a recording tray, and a rig that puts the link in front of a simulated
// device on a pty reached through the COM mapping, with a private registry folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/registry.h"
#include "tavor/tavor.h"
#include "tavor/texts.h"
#include "tavor_simulator.h"
#include "test_support/scoped_registry_folder.h"

namespace tavor_test {

// Now is whatever the test pins (the device simulator in this process reads it too); the tick
// count is the real one.
class PinnedClock : public platform::Clock {
 public:
  explicit PinnedClock(platform::DateTime now) : now_(now) {}
  platform::DateTime Now() override { return now_; }
  bool SetLocalTime(const platform::SystemTime& local) override {
    if (refuseWith_ != 0) {
      errno = refuseWith_;
      return false;
    }
    sets.push_back(local);
    now_ = platform::SystemTimeToDateTime(local);
    return true;
  }
  uint32_t TickCount() override { return real_.TickCount(); }
  void SetNow(platform::DateTime now) { now_ = now; }
  void RefuseSetsWith(int error) { refuseWith_ = error; }
  std::vector<platform::SystemTime> sets;

 private:
  platform::SystemClock real_;
  platform::DateTime now_;
  int refuseWith_ = 0;
};

struct Balloon {
  std::string title;
  tavor::BalloonIcon icon;
  std::string text;
  int timeoutMs;
};

class RecordingTray : public tavor::ITrayNotifier {
 public:
  void HideBalloon() override { ++hides; }
  void ShowBalloon(const std::string& title, tavor::BalloonIcon icon, const std::string& text, int timeoutMs) override {
    balloons.push_back({title, icon, text, timeoutMs});
  }
  int hides = 0;
  std::vector<Balloon> balloons;
};

inline constexpr int kTestCom = 7;
inline constexpr int kTestComMissing = 9;
inline constexpr int kPatientAttempts = 3;
inline constexpr int kSessionsUnderLoad = 10;

inline void MapCom(int com, const std::string& path) {
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("Software\\Korvex\\SerialPorts", true));
  reg.WriteString("COM" + std::to_string(com), path);
}

// The link, a simulated device on COM7 and the recorders.
class TavorRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    MapCom(kTestCom, sim.SlavePath());
    tavor::SetDefaults(settings);
    settings.ComNumber = kTestCom;
    // A loaded machine can hold the simulator past one 100 ms window; more attempts keep the
    // tests that need an answer from failing for that alone.
    settings.Attempts = kPatientAttempts;
    link.OnTrace = [this](const std::string& text, int kind) {
      EXPECT_EQ(kind, tavor::kTraceLine);
      trace.push_back(text);
    };
    link.TrayIcon = &tray;
  }
  // Runs `session` (with a fresh trace) until the simulated device answered within its window:
  // a busy machine can hold the simulator past the 100 ms, and the late answer then garbles the
  // next attempt's. Each new run gets a fresh line and a device that has forgotten the earlier
  // exchanges (the session queues its scripted answers and sets its clocks itself); at most
  // kSessionsUnderLoad runs.
  void RunAnswered(const std::function<void()>& session) {
    for (int run = 1; run <= kSessionsUnderLoad; ++run) {
      if (run > 1) {
        ASSERT_TRUE(sim.Start());
        sim.ForgetExchanges();
        MapCom(kTestCom, sim.SlavePath());
      }
      trace.clear();
      session();
      if (!Traced(tavor::texts::kNoAnswer)) return;
    }
  }
  bool Traced(const std::string& line) const {
    for (const auto& t : trace)
      if (t == line) return true;
    return false;
  }
  int CountTraced(const std::string& line) const {
    int n = 0;
    for (const auto& t : trace) n += t == line;
    return n;
  }
  std::string TraceText() const {
    std::string all;
    for (const auto& t : trace) all += t + "\n";
    return all;
  }

  test_support::ScopedRegistryFolder registry;
  tavorsim::TavorSimulator sim;
  tavor::TTavor link;
  tavor::TSettings settings;
  RecordingTray tray;
  std::vector<std::string> trace;
};

}  // namespace tavor_test
