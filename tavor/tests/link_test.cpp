/*
 * Checks TTavor sessions against the simulated device through the TavorRig fixture: which lines a
 * session traces, which tray balloons it raises, and which bytes the device receives. Each test
 * sets up the simulator's status, fault, garbage or trailing bytes, runs a read or reset through
 * the link, and inspects trace, tray and sim.Received(). The port the fixture uses is traced as
 * COM7, and the missing one as COM9.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tavor/texts.h"
#include "tavor_test_support.h"

using namespace tavor;
using tavor_test::TavorRig;
using tavor_test::kTestCom;
using tavor_test::kTestComMissing;

namespace {

using TavorLink = TavorRig;

// The session that got its answer in the first window traces exactly these lines.
TEST_F(TavorLink, ReadTracesEveryStepOfTheSession) {
  // ShowTrafic adds the TX and RX lines. A single attempt keeps the exact count at ten.
  settings.ShowTrafic = true;
  settings.Attempts = 1;
  sim.SetStatus(0x00);
  RunAnswered([this] { ASSERT_TRUE(link.ReadDeviceTime(settings)); });
  ASSERT_EQ(trace.size(), 10u) << TraceText();
  EXPECT_EQ(trace[0], "Попытка занятия порта 'COM7'...  успешно.");
  EXPECT_EQ(trace[1], "Попытка установления связи с Тавор №1...");
  EXPECT_EQ(trace[2], "TX: 73_");
  EXPECT_EQ(trace[3], "От Тавор получен ответ.");
  // The received buffer must begin with the 0x0A start byte.
  EXPECT_EQ(trace[4].rfind("RX: 0A_", 0), 0u) << trace[4];
  EXPECT_EQ(trace[5], "Распаковка ответного пакета устройства...");
  EXPECT_EQ(trace[6].rfind("Время Тавор: \"", 0), 0u) << trace[6];
  EXPECT_EQ(trace[7].rfind("Расхождение текущего времени ЭВМ и времени Тавор составляет ", 0), 0u) << trace[7];
  EXPECT_EQ(trace[8], "Статусная информация:");
  EXPECT_EQ(trace[9], "Освобождение порта 'COM7'.");
  // The port is released at the end of every session.
  EXPECT_FALSE(link.Port().IsOpen());
}

// Only status texts start with a tab, so filtering on that leaves the bit lines in the order they
// were traced.
TEST_F(TavorLink, StatusBitsAreTracedInOrderWithTheirLatinLetters) {
  sim.SetStatus(0xE1);
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  std::vector<std::string> bits;
  for (const auto& t : trace)
    if (!t.empty() && t[0] == '\t') bits.push_back(t);
  ASSERT_EQ(bits.size(), 3u) << TraceText();
  EXPECT_EQ(bits[0], "\t\"Попытка несанкциониpованной коppекции времени\"");
  EXPECT_EQ(bits[1], "\t\"Уход часов пpи коppекции более 10 секунд\"");
  EXPECT_EQ(bits[2], "\t\"Устройство не синхронизировалось более 3-х часов\"");
  // Three Latin p in each of the first two texts, none in the third.
  EXPECT_EQ(std::count(bits[0].begin(), bits[0].end(), 'p'), 3);
  EXPECT_EQ(std::count(bits[1].begin(), bits[1].end(), 'p'), 3);
  EXPECT_EQ(std::count(bits[2].begin(), bits[2].end(), 'p'), 0);
}

// ReadDeviceTime returns true here although the device never answered. Each attempt sends one
// 0x73, traces its number and a no-answer line, and raises its own error balloon with a 10 s
// timeout.
TEST_F(TavorLink, SilentDeviceWithThreeAttempts) {
  settings.Attempts = 3;
  sim.SetFault(tavorsim::Fault::Silent);
  EXPECT_TRUE(link.ReadDeviceTime(settings));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(Traced("Попытка установления связи с Тавор №" + std::to_string(i) + "..."));
  EXPECT_EQ(CountTraced("Тавор не отвечает на запрос!"), 3);
  ASSERT_EQ(tray.balloons.size(), 3u);
  for (const auto& b : tray.balloons) {
    EXPECT_EQ(b.title, "Ошибка");
    EXPECT_EQ(b.icon, BalloonIcon::Error);
    EXPECT_EQ(b.text, "Тавор не отвечает на запрос!");
    EXPECT_EQ(b.timeoutMs, 10000);
  }
  EXPECT_FALSE(Traced("Распаковка ответного пакета устройства..."));
  EXPECT_EQ(sim.Received(), (Bytes{0x73, 0x73, 0x73}));
}

// With MsgError off, the failure raises no balloon, and the tray hides once instead.
TEST_F(TavorLink, SwitchedOffNotificationsOnlyHideTheBalloon) {
  settings.Attempts = 1;
  settings.MsgError = false;
  sim.SetFault(tavorsim::Fault::Silent);
  link.ReadDeviceTime(settings);
  EXPECT_TRUE(tray.balloons.empty());
  EXPECT_EQ(tray.hides, 1);
}

// With the default attempts, an answer that misses its window is read by a later attempt, so the
// session still reaches the status lines.
TEST_F(TavorLink, LateAnswerMissesItsWindowButCountsForTheNextAttempt) {
  sim.SetFault(tavorsim::Fault::Late);
  link.ReadDeviceTime(settings);
  // The first answer comes after its window, and is counted by a later attempt.
  EXPECT_GE(CountTraced("Тавор не отвечает на запрос!"), 1) << TraceText();
  EXPECT_TRUE(Traced("От Тавор получен ответ."));
  EXPECT_TRUE(Traced("Статусная информация:")) << TraceText();
}

// The reset request 0x72 is sent once per attempt and no reply is awaited, so there is no answer
// line, no timeout and no balloon. The simulator's status reads 0 afterwards.
TEST_F(TavorLink, ResetIsWrittenAttemptsTimesAndNothingIsAwaited) {
  settings.Attempts = 2;
  settings.ShowTrafic = true;
  sim.SetStatus(0x80);
  link.ResetDeviceStatus(settings);
  EXPECT_EQ(CountTraced("TX: 72_"), 2);
  EXPECT_FALSE(Traced("Тавор не отвечает на запрос!"));
  EXPECT_FALSE(Traced("От Тавор получен ответ."));
  EXPECT_TRUE(tray.balloons.empty());
  EXPECT_EQ(sim.Received(), (Bytes{0x72, 0x72}));
  EXPECT_EQ(sim.Status(), 0);
}

// With zero attempts nothing is sent, not even one request.
TEST_F(TavorLink, ZeroAttemptsMakeNoExchange) {
  settings.Attempts = 0;
  link.ReadDeviceTime(settings);
  EXPECT_FALSE(Traced("Попытка установления связи с Тавор №1..."));
  EXPECT_TRUE(sim.Received().empty());
}

// The cases are 10 bytes (too short), 11 bytes whose last byte is not the checksum, and a start
// byte at index 5 with too few bytes after it. None of them reaches the status lines. The
// simulator faults then build the same two errors themselves.
TEST_F(TavorLink, MalformedRepliesAreReportedNotDecoded) {
  struct {
    std::vector<uint8_t> reply;
    const char* line;
  } cases[] = {{{0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0, 0, 0}, "От Тавор получена некорректная посылка!"},
               {{0x0A, 0x24, 0x03, 0x05, 0x14, 0x07, 0x09, 0, 0, 0, 0x00}, "От Тавор получена неверная контрольная сумма!"},
               {{0, 0, 0, 0, 0, 0x0A, 0x24, 0x03, 0x05, 0x14, 0x07}, "От Тавор получена некорректная посылка!"}};
  for (auto& c : cases) {
    RunAnswered([&] {
      sim.QueueScriptedAnswer(c.reply);
      link.ReadDeviceTime(settings);
    });
    EXPECT_TRUE(Traced(c.line)) << TraceText();
    EXPECT_FALSE(Traced("Статусная информация:"));
  }
  sim.SetFault(tavorsim::Fault::ShortReply);
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  EXPECT_TRUE(Traced("От Тавор получена некорректная посылка!")) << TraceText();
  sim.SetFault(tavorsim::Fault::WrongChecksum);
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  EXPECT_TRUE(Traced("От Тавор получена неверная контрольная сумма!")) << TraceText();
}

// Three bytes before the start byte and two after the fields still decode: the status text for
// 0x40 is traced.
TEST_F(TavorLink, GarbageAndTrailingBytesFromTheDeviceStillDecode) {
  sim.SetGarbage(3);
  sim.SetTrailing(2);
  sim.SetStatus(0x40);
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  EXPECT_TRUE(Traced("\t\"Уход часов пpи коppекции более 10 секунд\"")) << TraceText();
}

// A port that cannot be opened ends the session after the take line, and one error balloon names
// the port.
TEST_F(TavorLink, PortThatDoesNotOpenIsTracedAndNotified) {
  tavor_test::MapCom(kTestComMissing, "/nonexistent/tavor-port");
  settings.ComNumber = kTestComMissing;
  link.ReadDeviceTime(settings);
  ASSERT_EQ(trace.size(), 1u) << TraceText();
  EXPECT_EQ(trace[0], "Попытка занятия порта 'COM9'...  не удалось открыть порт!");
  ASSERT_EQ(tray.balloons.size(), 1u);
  EXPECT_EQ(tray.balloons[0].text, "Не удалось открыть последовательный порт 'COM9'!");
  EXPECT_EQ(tray.balloons[0].icon, BalloonIcon::Error);
}

// A failed take leaves nothing behind in the link: once the device is back and COM7 is mapped
// again, the next session reaches the status lines.
TEST_F(TavorLink, UnpluggedDeviceFailsTheTakeAndPluggingInAgainWorks) {
  sim.SetFault(tavorsim::Fault::Unplugged);
  link.ReadDeviceTime(settings);
  EXPECT_TRUE(Traced("Попытка занятия порта 'COM7'...  не удалось открыть порт!")) << TraceText();
  ASSERT_TRUE(sim.Start());
  tavor_test::MapCom(tavor_test::kTestCom, sim.SlavePath());
  RunAnswered([this] { link.ReadDeviceTime(settings); });
  EXPECT_TRUE(Traced("Статусная информация:")) << TraceText();
}

// A second take of an already open port fails and traces nothing. Release succeeds once and fails
// on a closed port.
TEST_F(TavorLink, TakingAnOpenPortFailsWithoutATrace) {
  ASSERT_TRUE(link.TakePort(kTestCom));
  trace.clear();
  EXPECT_FALSE(link.TakePort(kTestCom));
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(link.ReleasePort(kTestCom));
  EXPECT_FALSE(link.ReleasePort(kTestCom));
}

}  // namespace
