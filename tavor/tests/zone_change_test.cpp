// The daylight state that the main timer compares comes from the clock's UTC moment, never from
// its local time, which repeats in the hour the clocks go back. Driven by the fake clock through
// both changes of a northern zone, two southern ones (Santiago switches at midnight) and Dublin
// (whose tz data calls its winter the daylight state), the program sees each change once, at
// the tick of the switching second, wherever in the hours around it the program started.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "tavor/controller.h"
#include "tavor_test_support.h"
#include "test_support/scoped_time_zone.h"

using namespace tavor;

namespace {

// The lines of the window, without their time stamps.
class WindowLines : public ITavorView {
 public:
  void ShowCurrentTime(const std::string&) override {}
  void ShowSchedule(const std::string&) override {}
  void AppendLogLine(const std::string& line, int32_t) override { lines.push_back(line.substr(0, line.find('\t'))); }
  void StartTrayAnimation() override {}
  void StopTrayAnimation() override {}
  std::vector<std::string> lines;
};

struct ZoneChange {
  const char* zone;
  int year, month, day, hour;  // the switching moment, UTC
  bool toDaylight;
};

constexpr ZoneChange kChanges[] = {
    {"Europe/Berlin", 2025, 3, 30, 1, true},     {"Europe/Berlin", 2025, 10, 26, 1, false},
    {"Australia/Sydney", 2025, 4, 5, 16, false}, {"Australia/Sydney", 2025, 10, 4, 16, true},
    {"America/Santiago", 2025, 4, 6, 3, false},  {"America/Santiago", 2025, 9, 7, 4, true},
    {"Europe/Dublin", 2025, 3, 30, 1, true},     {"Europe/Dublin", 2025, 10, 26, 1, false},
};

// Start moments and tick moments, in seconds from the switch: around the switch itself, and
// around an hour before and after it, where a local reading of the time would see a change too.
constexpr int kStarts[] = {-3605, -1800, -10, -1, 0, 10, 1800, 3590};
std::vector<int> TickSeconds() {
  std::vector<int> out;
  for (int centre : {-3600, 0, 3600})
    for (int s = centre - 3; s <= centre + 3; ++s) out.push_back(s);
  return out;
}

TEST(TavorZoneChange, EachChangeIsSeenOnceAtItsSecondWhereverTheProgramStarts) {
  for (const ZoneChange& change : kChanges) {
    test_support::ScopedTimeZone zone(change.zone);
    const int64_t switchMs = test_support::UnixTimeOf(change.year, change.month, change.day, change.hour) * 1000;
    for (int start : kStarts) {
      test_support::ScopedRegistryFolder registry;
      tavor_test::MapCom(tavor_test::kTestComMissing, "/nonexistent/tavor-port");  // writes end at the take
      platform::FakeClock clock;
      clock.SetNowUnixMs(switchMs + start * 1000LL);
      platform::ScopedClock use(clock);
      TSettings settings;
      SetDefaults(settings);
      settings.ScheduleActive = false;
      settings.ComNumber = tavor_test::kTestComMissing;
      settings.MaxLogStrings = 1000;
      TTavor link;
      WindowLines view;
      TTavorController controller(settings, link, view);
      controller.Start();

      std::vector<std::string> seen;
      for (int second : TickSeconds()) {
        if (second <= start) continue;
        const size_t before = view.lines.size();
        clock.SetNowUnixMs(switchMs + second * 1000LL);
        controller.Tick();
        for (size_t i = before; i < view.lines.size(); ++i)
          if (view.lines[i].rfind("Обнаружен", 0) == 0 || view.lines[i].rfind("Необходима", 0) == 0 ||
              view.lines[i] == "Установка времени на Тавор.")
            seen.push_back(std::to_string(second) + " " + view.lines[i]);
      }
      std::vector<std::string> expected;
      if (start < 0)
        expected = {std::string("0 ") + (change.toDaylight ? "Обнаружен переход на летнее время!"
                                                           : "Обнаружен переход на стандартное время!"),
                    "0 Необходима принудительная установка времени Тавор!", "0 Установка времени на Тавор."};
      EXPECT_EQ(seen, expected) << change.zone << " " << change.year << "-" << change.month << "-" << change.day
                                << ", started " << start << " s from the switch";
      EXPECT_EQ(controller.TimeZoneState(), change.toDaylight ? 2u : 1u) << change.zone;
    }
  }
}

}  // namespace
