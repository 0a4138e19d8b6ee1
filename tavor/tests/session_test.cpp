/*
 * Drives the device link through whole sessions against the simulated device on a pty and checks
 * the trace lines, tray balloons and clock settings that result. The fixture pins the computer
 * clock, which the simulator also reads, at a known whole second and offsets the simulator's
 * clock, so every discrepancy is exact. Sessions that need an answer run through RunAnswered,
 * which repeats them on a fresh line when the simulator answered too late. It covers the limit and
 * status rules of the computer-clock correction, a refused clock setting, missing or bad replies,
 * and writing the computer time to the device with its password checks and second-start wait.
 */
#include <gtest/gtest.h>

#include "tavor/texts.h"
#include "tavor_test_support.h"

using namespace tavor;
using tavor_test::PinnedClock;
using platform::EncodeDateTime;
using tavor_test::TavorRig;

namespace {

// The computer clock is pinned at a whole second plus `ms`, the device runs `ms` behind it, so
// the device reports the whole second and the discrepancy is exactly `ms`.
class TavorSession : public TavorRig {
 protected:
  // Because the simulator runs `ms` behind the pinned clock, it reports kDeviceTime itself; with
  // ms = 60000, for example, the computer reads 12:01:00 and the device 12:00:00.
  void PinDiscrepancy(int64_t ms) {
    clock.SetNow(kDeviceTime + static_cast<double>(ms) * platform::kOneMs);
    sim.SetClockOffsetMs(-static_cast<double>(ms));
  }
  static constexpr platform::DateTime kDeviceTime = 45356.5;  // 2024-03-05 12:00:00
  PinnedClock clock{kDeviceTime};
  platform::ScopedClock useClock{clock};
};

struct LimitCase {
  int64_t discrepancyMs;
  bool clockSet;
  const char* line;
  BalloonIcon icon;
};

TEST_F(TavorSession, LimitsAreWholeSecondsRoundedHalfToEven) {
  const LimitCase cases[] = {
      {9499, false, "Синхронизация времени ЭВМ не требуется.", BalloonIcon::Info},
      {10499, true, "Установка нового системного времени... успешно.", BalloonIcon::Info},
      {1800499, true, "Установка нового системного времени... успешно.", BalloonIcon::Info},
      {1800500, true, "Установка нового системного времени... успешно.", BalloonIcon::Info},
      {1801500, false, "Синхронизация времени ЭВМ невозможна - слишком большое расхождение.", BalloonIcon::Warning},
  };
  for (const auto& c : cases) {
    // Everything the session changes is reset inside the lambda, because RunAnswered may run it up
    // to kSessionsUnderLoad times and each run must start from empty balloons and clock sets.
    RunAnswered([&] {
      tray.balloons.clear();
      clock.sets.clear();
      PinDiscrepancy(c.discrepancyMs);
      link.SyncComputerTime(settings);
    });
    // The discrepancy marks which case a failure belongs to, since all cases share one test.
    SCOPED_TRACE(c.discrepancyMs);
    EXPECT_TRUE(Traced("Расхождение текущего времени ЭВМ и времени Тавор составляет " + std::to_string(c.discrepancyMs) +
                       " мс!"))
        << TraceText();
    EXPECT_TRUE(Traced("Флаг анализа расхождния установлен."));
    EXPECT_TRUE(Traced(c.line)) << TraceText();
    ASSERT_EQ(tray.balloons.size(), 1u);
    EXPECT_EQ(tray.balloons[0].icon, c.icon);
    // Taking the limits as 10 s and 1800 s, the defaults the settings test expects: 9499 ms rounds
    // to 9 s, below the lower limit, so nothing is set; 10499 rounds to 10 s and 1800499 to 1800
    // s, both inside; 1800500 is 1800.5 s and rounds to the even 1800, still inside; 1801500 is
    // 1801.5 s and rounds to the even 1802, above the upper limit, so the correction is refused
    // with a warning.
    EXPECT_EQ(clock.sets.size(), c.clockSet ? 1u : 0u);
    if (c.clockSet) {
      // The computer clock is set to the device's time, so the correction removes the whole
      // discrepancy.
      EXPECT_EQ(clock.sets[0], platform::DateTimeToSystemTime(kDeviceTime));
      EXPECT_EQ(tray.balloons[0].text, "Синхронизация времени ЭВМ успешно завершена.\r\nВремя скорректировано на " +
                                           std::to_string(c.discrepancyMs) + " мс!");
      EXPECT_EQ(tray.balloons[0].title, "Информация");
    } else {
      EXPECT_EQ(tray.balloons[0].text, c.line);
    }
  }
}

TEST_F(TavorSession, WithoutLimitControlAnyDiscrepancySetsTheClock) {
  settings.LimitControl = false;
  RunAnswered([this] {
    clock.sets.clear();
    // Five days, 432000000 ms, lies far beyond the upper limit, yet with limit control off the
    // clock is still set.
    PinDiscrepancy(5LL * 86400000);
    link.SyncComputerTime(settings);
  });
  EXPECT_TRUE(Traced("Флаг анализа расхождния снят.")) << TraceText();
  ASSERT_EQ(clock.sets.size(), 1u);
  EXPECT_EQ(clock.sets[0], platform::DateTimeToSystemTime(kDeviceTime));
}

TEST_F(TavorSession, StatusRule) {
  struct {
    bool statusControl;
    uint8_t status;
    bool clockSet;
  } cases[] = {{true, 0x80, false}, {true, 0xE0, false}, {true, 0x60, true}, {false, 0x80, true}};
  for (auto c : cases) {
    settings.StatusControl = c.statusControl;
    sim.SetStatus(c.status);
    RunAnswered([&] {
      tray.balloons.clear();
      clock.sets.clear();
      // One minute lies inside the limits, so the status alone decides whether the clock is set.
      PinDiscrepancy(60000);
      link.SyncComputerTime(settings);
    });
    SCOPED_TRACE(testing::Message() << c.statusControl << " " << int(c.status));
    EXPECT_TRUE(Traced(c.statusControl ? "Флаг анализа статусной информации установлен."
                                       : "Флаг анализа статусной информации снят."));
    EXPECT_EQ(clock.sets.size(), c.clockSet ? 1u : 0u) << TraceText();
    if (!c.clockSet) {
      const char* refused = "Синхронизация времени ЭВМ невозможна - Тавор не синхронизировалось более 3-х часов.";
      EXPECT_TRUE(Traced(refused));
      ASSERT_EQ(tray.balloons.size(), 1u);
      EXPECT_EQ(tray.balloons[0].text, refused);
      EXPECT_EQ(tray.balloons[0].icon, BalloonIcon::Warning);
    }
  }
}

TEST_F(TavorSession, ClockTheSystemRefusesIsReportedAsAFailureWithItsCause) {
  // PinnedClock then sets errno to EPERM and reports failure, as a system refusing the setting
  // would.
  clock.RefuseSetsWith(EPERM);
  RunAnswered([this] {
    tray.balloons.clear();
    PinDiscrepancy(60000);
    link.SyncComputerTime(settings);
  });
  EXPECT_FALSE(Traced("Установка нового системного времени... успешно.")) << TraceText();
  EXPECT_TRUE(Traced("Установка нового системного времени... не удалось: нет права на установку системного времени "
                     "(группа tessaro или CAP_SYS_TIME)."))
      << TraceText();
  ASSERT_EQ(tray.balloons.size(), 1u);
  EXPECT_EQ(tray.balloons[0].icon, BalloonIcon::Warning);
  // The balloon must not call a failed setting a success.
  EXPECT_EQ(tray.balloons[0].text.find("успешно"), std::string::npos);
}

TEST_F(TavorSession, NoReplyOrBadReplyStopsTheCorrection) {
  // No RunAnswered here: neither fault is meant to produce an answer, so a rerun would only repeat
  // the same failure.
  sim.SetFault(tavorsim::Fault::Silent);
  link.SyncComputerTime(settings);
  sim.SetFault(tavorsim::Fault::WrongChecksum);
  link.SyncComputerTime(settings);
  EXPECT_TRUE(clock.sets.empty());
  EXPECT_FALSE(Traced("Флаг анализа расхождния установлен.")) << TraceText();
  // The port must be released after each failed exchange.
  EXPECT_FALSE(link.Port().IsOpen());
}

TEST_F(TavorSession, WriteSendsTheComputerTimeAndTheDeviceTakesIt) {
  RunAnswered([this] {
    // The computer is 20 ms past a whole second and the device an hour behind, so after the write
    // the device's offset shows what it took.
    clock.SetNow(kDeviceTime + 20 * platform::kOneMs);
    sim.SetClockOffsetMs(-3600000);
    link.WriteDeviceTime(settings);
  });
  EXPECT_TRUE(Traced("Текущее время ЭВМ: \"05.03.2024 12:00:00:020\".")) << TraceText();
  EXPECT_TRUE(Traced("Установка времени на Тавор произведена.")) << TraceText();
  const Bytes sent = sim.Received();
  ASSERT_EQ(sent.size(), 12u);
  // Only the first 11 of the 12 bytes are compared; the last is left unchecked.
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 11),
            (Bytes{0x77, 0x09, 0x48, 0x15, 0x26, 0x12, 0x00, 0x00, 0x05, 0x03, 0x24}));
  // The device ends up about 20 ms behind the computer, so the milliseconds of the computer time
  // are not carried over to it.
  EXPECT_NEAR(sim.ClockOffsetMs(), -20, 1);
}

TEST_F(TavorSession, WriteOutcomes) {
  struct {
    const char* devicePassword;
    std::vector<uint8_t> scripted;
    bool useScript;
    const char* line;
  } cases[] = {
      {"111111", {}, false, "Возможно, задан неверный пароль."},
      {"481526", {0x7E}, true, "Не совпадает контрольная сумма."},
      {"481526", {0x7C, 0x7C}, true, "От Тавор получена некорректная посылка!"},
  };
  for (const auto& c : cases) {
    sim.SetPassword(c.devicePassword);
    // The lambda queues its scripted answer itself, so each rerun by RunAnswered sends it again.
    const auto session = [&] {
      tray.balloons.clear();
      if (c.useScript) sim.QueueScriptedAnswer(c.scripted);
      link.WriteDeviceTime(settings);
    };
    // A device that is never to answer is not run again.
    if (c.useScript) {
      RunAnswered(session);
    } else {
      // Run directly, the session has no RunAnswered to clear the trace, so it is cleared by hand;
      // RunAnswered would rerun a silent device all kSessionsUnderLoad times, since its trace
      // always holds the no-answer line.
      trace.clear();
      session();
    }
    EXPECT_TRUE(Traced(c.line)) << TraceText();
    EXPECT_FALSE(Traced("Установка времени на Тавор произведена."));
  }
  // Write not answered: the no-reply errors of the attempts are the only notifications.
  settings.Attempts = 1;
  trace.clear();
  tray.balloons.clear();
  sim.SetPassword("111111");
  link.WriteDeviceTime(settings);
  ASSERT_EQ(tray.balloons.size(), 1u);
  EXPECT_EQ(tray.balloons[0].text, "Тавор не отвечает на запрос!");
}

TEST_F(TavorSession, PasswordThatIsNotANumberIsRefusedBeforeThePortIsTouched) {
  settings.Password = "12ab56";
  link.WriteDeviceTime(settings);
  ASSERT_EQ(trace.size(), 1u) << TraceText();
  EXPECT_EQ(trace[0], "Пароль '12ab56' некорректен.");
  EXPECT_TRUE(tray.balloons.empty());
  // The refusal comes before any request is built, so the simulator sees none.
  EXPECT_EQ(sim.RequestsSeen(), 0);
}

TEST_F(TavorSession, FivePasswordDigitsGiveANineByteRequestThatGoesUnanswered) {
  settings.Attempts = 1;
  settings.Password = "12345";
  link.WriteDeviceTime(settings);
  EXPECT_TRUE(Traced("Возможно, задан неверный пароль.")) << TraceText();
  // The shorter request still goes out whole, but the device does not answer it.
  EXPECT_EQ(sim.Received().size(), 9u);
}

TEST_F(TavorSession, PackingErrorAfterTheTakeReleasesThePortSoLaterOperationsWork) {
  // These passwords pass the first check but fail when the request is packed, after the port was
  // taken; each must throw EConvertError and still release the port.
  for (const char* password : {"+12345", " 12345", "0x1234"}) {
    settings.Password = password;
    EXPECT_THROW(link.WriteDeviceTime(settings), platform::EConvertError) << password;
    EXPECT_FALSE(link.Port().IsOpen());
    EXPECT_TRUE(Traced("Освобождение порта 'COM7'."));
  }
  settings.Password = "481526";
  // A later read with a valid password must work on the released port.
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  EXPECT_TRUE(Traced("Статусная информация:")) << TraceText();
}

TEST_F(TavorSession, WriteWaitsForTheStartOfASecondButNeverMoreThanOne) {
  // A pinned clock never reaches the next second: the wait gives up after one second.
  RunAnswered([this] {
    // 500 ms lies outside the first 50 ms of a second; the pinned Now never moves, so only the
    // real tick count ends the wait.
    clock.SetNow(kDeviceTime + 500 * platform::kOneMs);
    link.WriteDeviceTime(settings);
  });
  // It gave up waiting and sent the time it read.
  EXPECT_TRUE(Traced("Текущее время ЭВМ: \"05.03.2024 12:00:00:500\".")) << TraceText();
  // After giving up, the full request is sent all the same.
  EXPECT_EQ(sim.Received().size(), 12u);
}

// Each reading of the clock moves it on by 30 ms, so the wait sees 12:00:00.900, .930, .960,
// .990 and then 12:00:01.020, the first reading inside the first 50 ms of a second.
class SteppingClock : public PinnedClock {
 public:
  using PinnedClock::PinnedClock;
  // Returns the current reading and only then moves on by 30 ms, so the first reading is .900.
  platform::DateTime Now() override {
    const platform::DateTime now = PinnedClock::Now();
    SetNow(now + 30 * platform::kOneMs);
    return now;
  }
};

TEST_F(TavorSession, WriteIsSentInTheFirstFiftyMillisecondsOfASecond) {
  // This local clock hides the fixture's, and `use` installs it in place of the fixture's pinned
  // clock for the rest of the test.
  SteppingClock clock(EncodeDateTime(2024, 3, 5, 12, 0, 0, 900));
  platform::ScopedClock use(clock);
  RunAnswered([&] {
    // Each rerun restarts at .900, since the previous run's readings have moved the clock on.
    clock.SetNow(EncodeDateTime(2024, 3, 5, 12, 0, 0, 900));
    link.WriteDeviceTime(settings);
  });
  EXPECT_TRUE(Traced("Текущее время ЭВМ: \"05.03.2024 12:00:01:020\".")) << TraceText();
  const Bytes sent = sim.Received();
  ASSERT_EQ(sent.size(), 12u);
  EXPECT_EQ(sent[7], 0x01);  // the second sent
}

}  // namespace
