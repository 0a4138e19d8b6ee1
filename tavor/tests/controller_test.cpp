/*
 * Checks TTavorController: when it runs correction sessions by schedule and on clock jumps, how it
 * reacts to daylight changes and the busy flag, and how it writes the log pane and the daily log
 * files. The fixture pins the program clock at 2024-03-05 10:20:00 and records everything the
 * controller shows in a RecordingView. Its link opens only AbsentDevice ports, so every command
 * ends after its take-port line. link.OnTrace feeds the link's lines back through AddLogLine, so
 * sessions are counted by the heading lines they leave in the pane. The two tests that need
 * answers run a simulator mapped to a COM number.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tavor/controller.h"
#include "tavor_test_support.h"
#include "test_support/scoped_time_zone.h"

using namespace tavor;
using platform::EncodeDateTime;
using tavor_test::PinnedClock;

namespace {

namespace fs = std::filesystem;

// A port that never opens: commands end at once with their take-port line, no device needed.
class AbsentDevice : public comm::SerialDevice {
 public:
  // Returning ENOENT makes every take of the port fail. The other overrides only report failure
  // codes or -1.
  int Open(const std::string&) override { return ENOENT; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  bool IsCharacterDevice() const override { return false; }
  int PollFd() const override { return -1; }
  ssize_t Read(void*, size_t) override { return -1; }
  ssize_t Write(const void*, size_t) override { return -1; }
  int GetAttributes(comm::TtyAttributes&) override { return ENOTTY; }
  int SetAttributes(const comm::TtyAttributes&) override { return ENOTTY; }
  int GetModemLines(int&) override { return ENOTTY; }
  int SetModemLine(int, bool) override { return ENOTTY; }
  int BytesWaiting(int&) override { return ENOTTY; }
  int GetLineCounters(comm::LineCounters&) override { return ENOTTY; }
};

// Keeps the last clock and schedule texts, and the pane lines as the controller appends them.
class RecordingView : public ITavorView {
 public:
  void ShowCurrentTime(const std::string& text) override { clock = text; }
  void ShowSchedule(const std::string& text) override { schedule = text; }
  void AppendLogLine(const std::string& line, int32_t maxLines) override {
    pane.push_back(line);
    while (static_cast<int32_t>(pane.size()) > maxLines) pane.erase(pane.begin());
  }
  // animations counts every start; animating is checked after commands to see that the animation
  // was stopped.
  void StartTrayAnimation() override { ++animations, animating = true; }
  void StopTrayAnimation() override { animating = false; }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind(prefix, 0) == 0 is a prefix test; the bool adds 1 or 0 to the count.
    for (const auto& l : pane) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  std::string clock, schedule;
  std::vector<std::string> pane;
  int animations = 0;
  bool animating = false;
};

class TavorController : public ::testing::Test {
 protected:
  // Every port the fixture's link opens is an AbsentDevice, so no test here waits on a device
  // unless it builds its own TTavor.
  TavorController() : link([] { return std::make_unique<AbsentDevice>(); }) {
    SetDefaults(settings);
    // This is high enough that the pane never trims a line in these tests, so counts see every
    // line.
    settings.MaxLogStrings = 1000;
    // Routes every line the link traces into the controller's log, where RecordingView captures
    // it.
    link.OnTrace = [this](const std::string& text, int kind) { controller.AddLogLine(text, kind); };
  }
  // Counts session heading lines: Syncs counts correction sessions and Writes counts write
  // sessions, whether they were started by schedule, jump or daylight change.
  int Syncs() const { return view.Count("Сеанс корректировки системного времени от Тавор."); }
  int Writes() const { return view.Count("Установка времени на Тавор."); }
  // Every tick lands on 2024-03-05, so only the time of day moves between ticks.
  void TickAt(int h, int m, int s) {
    clock.SetNow(EncodeDateTime(2024, 3, 5, h, m, s, 0));
    controller.Tick();
  }

  test_support::ScopedRegistryFolder registry;
  // The clock must be declared before useClock, which makes it the program's clock for the
  // fixture's lifetime.
  PinnedClock clock{EncodeDateTime(2024, 3, 5, 10, 20, 0, 0)};
  platform::ScopedClock useClock{clock};
  TSettings settings;
  TTavor link;
  RecordingView view;
  // The zone state the controller reads on each tick. 1 is standard time and 2 is daylight time,
  // as the zone test below shows.
  uint32_t zone = 1;
  // Declared last so that settings, link and view are already built when the controller takes
  // them.
  TTavorController controller{settings, link, view, [this] { return zone; }};
};

// With the default mask and the clock at 10:20:00, the next matching moment is 11:15:00. Start
// logs the opening line and StartSchedule runs no correction.
TEST_F(TavorController, StartComputesTheNextScheduledMomentAndShowsIt) {
  controller.Start();
  controller.StartSchedule();
  EXPECT_DOUBLE_EQ(settings.NextSyncTime, EncodeDateTime(2024, 3, 5, 11, 15, 0, 0));
  EXPECT_EQ(view.schedule, "Ожидается 11:15:00");
  EXPECT_EQ(view.clock, "Текущее время ЭВМ 10:20:00");
  ASSERT_FALSE(view.pane.empty());
  EXPECT_EQ(view.pane[0], "Начало работы модуля Тавор.\t10:20:00");
  EXPECT_EQ(Syncs(), 0);
  // Switching the schedule off only needs a refresh of the pane to show the disabled text.
  settings.ScheduleActive = false;
  controller.RefreshSchedulePane();
  EXPECT_EQ(view.schedule, "Функция работы по расписанию отключена");
}

// StartSchedule runs the startup correction only while ScheduleActive is set. The second call,
// with the schedule off, adds none.
TEST_F(TavorController, ConnectAtStartupRunsACorrectionOnlyWithTheScheduleOn) {
  settings.ConnectAtStartup = true;
  controller.Start();
  controller.StartSchedule();
  EXPECT_EQ(Syncs(), 1);
  settings.ScheduleActive = false;
  controller.StartSchedule();
  EXPECT_EQ(Syncs(), 1);
}

TEST_F(TavorController, ScheduledMomentRunsACorrectionAndTheSameSecondRepeats) {
  controller.Start();
  controller.StartSchedule();
  // 1 s after start: no jump and no scheduled moment, so no correction.
  TickAt(10, 20, 1);
  TickAt(11, 14, 59);  // far from the previous tick: a jump
  EXPECT_EQ(Syncs(), 1);
  // On time: the correction ends within the scheduled second, so the next moment is that same
  // second and the next tick corrects again.
  TickAt(11, 15, 0);
  EXPECT_EQ(Syncs(), 2);
  EXPECT_DOUBLE_EQ(settings.NextSyncTime, EncodeDateTime(2024, 3, 5, 11, 15, 0, 0));
  TickAt(11, 15, 0);
  EXPECT_EQ(Syncs(), 3);
  // Recomputing at 11:15:01 is what moves the next moment past 11:15, to 12:15:00.
  clock.SetNow(EncodeDateTime(2024, 3, 5, 11, 15, 1, 0));
  controller.RecomputeNextSync();
  TickAt(11, 15, 2);
  EXPECT_EQ(Syncs(), 3);
  EXPECT_EQ(view.schedule, "Ожидается 12:15:00");
}

// Every field is a wildcard, so every second matches: three ticks one second apart give three
// corrections.
TEST_F(TavorController, EveryTickCorrectsWithTheAllWildcardMask) {
  settings.ScheduleMask = "**:**:**";
  controller.Start();
  controller.StartSchedule();
  for (int s = 1; s <= 3; ++s) TickAt(10, 20, s);
  EXPECT_EQ(Syncs(), 3);
}

// The bad mask's message carries the conversion error text and appears once, although the schedule
// is recomputed on each tick and again on each apply.
TEST_F(TavorController, InvalidMaskIsReportedOnceAndTheScheduleWaitsForAnotherMask) {
  const std::string badLine = "Маска расписания '**:1x:00' некорректна: 'x' is not a valid integer value.";
  settings.ScheduleMask = "**:1x:00";
  controller.Start();
  controller.StartSchedule();
  for (int s = 1; s <= 5; ++s) TickAt(10, 20, s);
  EXPECT_EQ(Syncs(), 0);
  EXPECT_EQ(view.Count(badLine), 1) << testing::PrintToString(view.pane);
  EXPECT_EQ(view.schedule, "Маска расписания некорректна");
  // A clock jump still corrects, and the recomputation after it reports nothing new; neither
  // does applying the same mask again.
  TickAt(10, 30, 0);
  EXPECT_EQ(Syncs(), 1);
  controller.ApplyParameters();
  EXPECT_EQ(view.Count(badLine), 1);
  TickAt(10, 30, 1);
  EXPECT_EQ(Syncs(), 1);
  settings.ScheduleMask = "**:**:0y";
  controller.ApplyParameters();
  EXPECT_EQ(view.Count("Маска расписания '**:**:0y' некорректна"), 1);
  // A mask that converts brings the schedule back.
  settings.ScheduleMask = "**:31:00";
  controller.ApplyParameters();
  EXPECT_EQ(view.schedule, "Ожидается 10:31:00");
  TickAt(10, 30, 59);
  EXPECT_EQ(Syncs(), 1);
  TickAt(10, 31, 0);
  EXPECT_EQ(Syncs(), 2);
  // The mask saved is the one typed: nothing checks it.
  TSettings stored;
  LoadSettings(stored);
  EXPECT_EQ(stored.ScheduleMask, "**:31:00");
}

// The jump threshold is 60 s between consecutive ticks, forward or back: 59 s is not a jump and 60
// s is.
TEST_F(TavorController, ClockJumpOfSixtySecondsEitherWayRunsACorrection) {
  controller.Start();
  controller.StartSchedule();
  TickAt(10, 20, 59);  // 59 s: no jump
  EXPECT_EQ(Syncs(), 0);
  TickAt(10, 21, 59);  // 60 s forward
  EXPECT_EQ(Syncs(), 1);
  TickAt(10, 20, 59);  // 60 s back
  EXPECT_EQ(Syncs(), 2);
  // With the schedule off, even a jump of about nine minutes starts no correction.
  settings.ScheduleActive = false;
  TickAt(10, 30, 0);
  EXPECT_EQ(Syncs(), 2);
}

// The busy tick at 11:15:00 does not use up the scheduled moment: the tick at 11:15:01 still
// corrects. After the command, the busy flag is clear and the animation is stopped.
TEST_F(TavorController, BusyFlagKeepsCommandsOutAndTheScheduleRetriesAtTheNextTick) {
  controller.Start();
  controller.StartSchedule();
  controller.SetBusy(true);
  TickAt(11, 15, 0);
  EXPECT_EQ(Syncs(), 0);
  controller.SetBusy(false);
  TickAt(11, 15, 1);
  EXPECT_EQ(Syncs(), 1);
  EXPECT_FALSE(controller.Busy());
  EXPECT_FALSE(view.animating);
}

// Going from zone 1 to 2 logs the daylight line and forces one write. Going back while busy logs
// the standard-time line, but the write is dropped and not run once busy clears.
TEST_F(TavorController, DaylightChangeLogsAndForcesAWriteThatIsNotRetriedWhenBusy) {
  controller.Start();
  controller.StartSchedule();
  zone = 2;
  TickAt(10, 20, 1);
  EXPECT_EQ(view.Count("Обнаружен переход на летнее время!"), 1);
  EXPECT_EQ(view.Count("Необходима принудительная установка времени Тавор!"), 1);
  EXPECT_EQ(Writes(), 1);
  zone = 1;
  controller.SetBusy(true);
  TickAt(10, 20, 2);
  EXPECT_EQ(view.Count("Обнаружен переход на стандартное время!"), 1);
  controller.SetBusy(false);
  TickAt(10, 20, 3);
  EXPECT_EQ(Writes(), 1);
}

// Under this POSIX TZ rule, mid-January is standard time (1) and mid-July is daylight time (2).
// The state follows the pinned program clock, not the machine's wall clock.
TEST(TavorControllerZone, DaylightStateFollowsTheZoneRulesAtTheProgramsClock) {
  test_support::ScopedTimeZone zone("MSK-3MSD,M3.5.0/2,M10.5.0/3");
  PinnedClock clock(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0));
  platform::ScopedClock use(clock);
  EXPECT_EQ(CurrentTimeZoneState(), 1u);
  clock.SetNow(EncodeDateTime(2024, 7, 15, 12, 0, 0, 0));
  EXPECT_EQ(CurrentTimeZoneState(), 2u);
}

// A real simulator on COM4 lets the port open, so the write gets as far as packing the password,
// where PackPassword throws EConvertError. The throw must still leave the flag clear, the
// animation stopped and the port closed.
TEST_F(TavorController, CommandThatThrowsClearsTheBusyFlagAndStopsTheAnimation) {
  settings.Password = "+12345";  // passes the integer check, cannot be packed
  tavorsim::TavorSimulator sim;
  ASSERT_TRUE(sim.Start());
  tavor_test::MapCom(4, sim.SlavePath());
  TTavor live;
  settings.ComNumber = 4;
  TTavorController c(settings, live, view, [] { return 1u; });
  EXPECT_THROW(c.RunCommand(DeviceCommand::Write), platform::EConvertError);
  EXPECT_FALSE(c.Busy());
  EXPECT_FALSE(view.animating);
  EXPECT_FALSE(live.Port().IsOpen());
}

// The file gets 26 lines: the opening line from Start plus the 25 added. With kind 1 a line ends
// with a tab and the time; with kind 0 it starts with two tabs. Lines end in LF only.
TEST_F(TavorController, PaneKeepsAtMostMaxLogStringsWhileTheFileKeepsEverything) {
  const fs::path folder = fs::path(registry.Path()) / "logs";
  fs::create_directories(folder);
  settings.LogFolder = folder.string() + "/";
  settings.MaxLogStrings = 10;
  controller.Start();
  for (int i = 0; i < 25; ++i) controller.AddLogLine("line " + std::to_string(i), i % 2);
  EXPECT_EQ(view.pane.size(), 10u);
  EXPECT_EQ(view.pane.back(), "\t\tline 24");
  std::ifstream file(folder / "Tavor20240305.log");
  std::string all((std::istreambuf_iterator<char>(file)), {});
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 26);
  EXPECT_NE(all.find("\nline 23\t10:20:00\n\t\tline 24\n"), std::string::npos) << all;
  EXPECT_EQ(all.find('\r'), std::string::npos);
  // MaxLogStrings 0 keeps new lines off the screen.
  settings.MaxLogStrings = 0;
  controller.AddLogLine("not on screen", 1);
  EXPECT_EQ(view.pane.back(), "\t\tline 24");
}

// Log files are named TavorYYYYMMDD.log after the day the controller holds. Purging runs at the
// first tick of a new day, with LogDeep counted back from that day.
TEST_F(TavorController, LinesBeforeMidnightStayInTheOldFileAndTheNewDayPurges) {
  const fs::path folder = fs::path(registry.Path()) / "logs";
  fs::create_directories(folder);
  settings.LogFolder = folder.string() + "/";
  settings.LogDeep = 30;
  // Old files by their last-write date: 31 days before the new day goes, 30 stays.
  auto oldFile = [&](const char* name, int y, int mo, int d) {
    std::ofstream(folder / name) << "x\n";
    platform::SystemTime st = platform::DateTimeToSystemTime(EncodeDateTime(y, mo, d, 12, 0, 0, 0));
    int64_t unixMs = 0;
    ASSERT_TRUE(platform::LocalTimeToUnixMs(st, unixMs));
    utimbuf times{static_cast<time_t>(unixMs / 1000), static_cast<time_t>(unixMs / 1000)};
    ASSERT_EQ(utime((folder / name).c_str(), &times), 0);
  };
  oldFile("Tavor20240204.log", 2024, 2, 4);   // 31 days before 2024-03-06
  oldFile("Tavor20240205.log", 2024, 2, 5);   // 30 days before
  oldFile("Other.log", 2024, 1, 1);           // not ours
  oldFile("Tavor20240101.txt", 2024, 1, 1);   // not a .log
  fs::create_directories(folder / "Tavor-old.log");
  clock.SetNow(EncodeDateTime(2024, 3, 5, 23, 59, 59, 0));
  controller.Start();
  controller.AddLogLine("before midnight", 1);
  // Midnight has passed but no tick yet: the line still belongs to the old day.
  clock.SetNow(EncodeDateTime(2024, 3, 6, 0, 0, 0, 500));
  controller.AddLogLine("still old day", 1);
  EXPECT_TRUE(fs::exists(folder / "Tavor20240204.log"));
  // With the schedule off, the tick starts no correction and only moves to the new day.
  settings.ScheduleActive = false;
  controller.Tick();
  controller.AddLogLine("new day", 1);
  EXPECT_TRUE(fs::exists(folder / "Tavor20240306.log"));
  EXPECT_FALSE(fs::exists(folder / "Tavor20240204.log"));
  EXPECT_TRUE(fs::exists(folder / "Tavor20240205.log"));
  EXPECT_TRUE(fs::exists(folder / "Other.log"));
  EXPECT_TRUE(fs::exists(folder / "Tavor20240101.txt"));
  // Only regular Tavor*.log files are purged: other names, another extension and a directory
  // ending in .log stay.
  EXPECT_TRUE(fs::is_directory(folder / "Tavor-old.log"));
  std::ifstream old(folder / "Tavor20240305.log");
  std::string text((std::istreambuf_iterator<char>(old)), {});
  EXPECT_NE(text.find("still old day\t00:00:00"), std::string::npos) << text;
  EXPECT_EQ(text.find("new day"), std::string::npos);
}

// The working directory is changed to a scratch folder, so any file written to a relative path
// would show up there. It still holds only its one old file afterwards, so an empty folder neither
// writes nor purges.
TEST_F(TavorController, EmptyLogFolderWritesAndPurgesNothing) {
  const fs::path cwd = fs::current_path();
  const fs::path scratch = fs::path(registry.Path()) / "cwd";
  fs::create_directories(scratch);
  std::ofstream(scratch / "Tavor20000101.log") << "x\n";
  fs::current_path(scratch);
  settings.LogFolder = "";
  controller.Start();
  controller.AddLogLine("line", 1);
  EXPECT_TRUE(fs::exists(scratch / "Tavor20000101.log"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch), fs::directory_iterator()), 1);
  fs::current_path(cwd);
}

// A directory in place of the day's file makes every write fail. The failure is reported once over
// two lines, and the lines themselves still reach the pane.
TEST_F(TavorController, UnwritableLogFileIsReportedOnceInThePane) {
  const fs::path folder = fs::path(registry.Path()) / "logs";
  fs::create_directories(folder / "Tavor20240305.log");  // a folder where the file should be
  settings.LogFolder = folder.string() + "/";
  controller.Start();
  controller.AddLogLine("one", 1);
  controller.AddLogLine("two", 1);
  EXPECT_EQ(view.Count("Не удалось записать журнал в файл '" + settings.LogFolder + "Tavor20240305.log'"), 1)
      << testing::PrintToString(view.pane);
  EXPECT_EQ(view.Count("two"), 1);
}

}  // namespace

namespace {

// A correction that moves the clock by a minute or more makes the next tick see a jump; the
// correction it runs must find nothing to correct, so the program does not chase its own step.
TEST(TavorControllerLive, CorrectionByMoreThanAMinuteIsFollowedByOneThatIsNotNeeded) {
  test_support::ScopedRegistryFolder registry;
  platform::SimulatedClock deviceBase(0);
  platform::SimulatedClock computer(120);  // the computer runs two minutes ahead
  platform::ScopedClock use(computer);
  tavorsim::TavorSimulator sim;
  sim.SetBaseClock(&deviceBase);
  ASSERT_TRUE(sim.Start());
  tavor_test::MapCom(6, sim.SlavePath());
  TSettings settings;
  SetDefaults(settings);
  settings.ComNumber = 6;
  settings.Attempts = tavor_test::kPatientAttempts;
  settings.MaxLogStrings = 1000;
  RecordingView view;
  TTavor link;
  TTavorController controller(settings, link, view, [] { return 1u; });
  link.OnTrace = [&](const std::string& text, int kind) { controller.AddLogLine(text, kind); };
  controller.Start();
  controller.StartSchedule();
  // A busy machine can keep the simulated device from its answer window; the correction then
  // runs again on a fresh device.
  for (int run = 1; run <= tavor_test::kSessionsUnderLoad; ++run) {
    view.pane.clear();
    controller.RunCommand(DeviceCommand::Sync);
    if (view.Count("\t\tТавор не отвечает на запрос!") == 0) break;
    ASSERT_TRUE(sim.Start());
    sim.ForgetExchanges();
    tavor_test::MapCom(6, sim.SlavePath());
  }
  EXPECT_EQ(view.Count("\t\tУстановка нового системного времени... успешно."), 1) << testing::PrintToString(view.pane);
  // The device sends whole seconds and the exchange adds delays, so the offset is only near zero.
  EXPECT_NEAR(computer.OffsetSeconds(), 0, 5);  // whole seconds of the device, plus the delays
  controller.Tick();  // sees the two-minute step back as a jump
  controller.Tick();
  EXPECT_EQ(view.Count("Сеанс корректировки системного времени от Тавор."), 2);
  EXPECT_EQ(view.Count("\t\tСинхронизация времени ЭВМ не требуется."), 1) << testing::PrintToString(view.pane);
}

}  // namespace
