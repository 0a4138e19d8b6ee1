// The port on real pseudo-terminals: bytes, settings, hand-over, close and unplug.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <poll.h>

#include "comm/comm.h"
#include "comm/port_name.h"
#include "platform/registry.h"
#include "serial_fakes.h"
#include "test_support/pump.h"
#include "test_support/scoped_registry_folder.h"
#include "test_support/temp_folder.h"

using namespace comm;
using comm_test::Pty;
using test_support::PumpFor;
using test_support::PumpUntil;

namespace {

// Requires the call to throw ECommError whose text and code match, and whose what() joins them
// with a trailing space: text "X" with code 5 gives "X (Error: 5) ". If the call returns normally,
// a failure is recorded and the test goes on. Any other exception type passes through to the test.
void ExpectCommError(const std::function<void()>& call, const std::string& text, int code) {
  try {
    call();
    ADD_FAILURE() << "no ECommError for " << text;
  } catch (const ECommError& e) {
    EXPECT_EQ(e.Text(), text);
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(std::string(e.what()), text + " (Error: " + std::to_string(code) + ") ");
  }
}

// Stores a COM name to device path mapping as a string value under kSerialPortsKey. Because
// ASSERT_TRUE in a void helper only returns from the helper, the calling test keeps running if the
// key cannot be opened.
void MapComPort(const std::string& com, const std::string& path) {
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey(kSerialPortsKey, true));
  reg.WriteString(com, path);
}

}  // namespace

// Most tests set only the device name, so they run with these defaults: 9600 baud, even parity,
// two stop bits, 8 data bits, XON 17 and XOFF 19.
TEST(CommPty, ConstructionValues) {
  TComm port;
  EXPECT_EQ(port.DeviceName(), "COM1");
  EXPECT_EQ(port.ReadTimeout(), 65535);
  EXPECT_EQ(port.WriteTimeout(), 65535);
  EXPECT_EQ(port.ReadBufSize(), 4096);
  EXPECT_EQ(port.WriteBufSize(), 2048);
  EXPECT_EQ(port.MonitorEvents(), kAllCommEvents);
  EXPECT_EQ(port.BaudRate(), 9600u);
  EXPECT_EQ(port.Parity(), EVENPARITY);
  EXPECT_EQ(port.Stopbits(), TWOSTOPBITS);
  EXPECT_EQ(port.Databits(), 8);
  EXPECT_EQ(port.EventChars().XonChar(), 17);
  EXPECT_EQ(port.EventChars().XoffChar(), 19);
  EXPECT_TRUE(port.Options().Empty());
  EXPECT_EQ(port.FlowControl(), fcDefault);
  EXPECT_FALSE(port.IsOpen());
  port.Close();  // closing a closed port does nothing
  EXPECT_FALSE(port.IsOpen());
}

// Settings made before Open must be applied by Open. Settings changed while open must reach the
// tty at once. Both are checked through the master, which reports the slave's termios.
TEST(CommPty, SettingsMadeWhileClosedReachTheTtyAndChangesWhileOpenFollow) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  port.SetBaudRate(19200);
  port.SetParity(NOPARITY);
  port.SetStopbits(ONESTOPBIT);
  port.SetDatabits(7);
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  // A pty keeps 8 bits without parity whatever it is told; framing is checked on the fake.
  termios t = pty.Attributes();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);  // raw, and no terminal-style XON/XOFF
  // The DCB keeps the requested 7 data bits although the pty reports 8, so framing is read from
  // Dcb() rather than from termios.
  EXPECT_EQ(port.Dcb().XonLim, 1024);
  EXPECT_EQ(port.Dcb().ByteSize, 7);

  port.SetParity(MARKPARITY);
  port.SetStopbits(TWOSTOPBITS);
  port.SetDatabits(8);
  port.SetBaudRate(57600);
  t = pty.Attributes();
  EXPECT_EQ(cfgetospeed(&t), speed_t(B57600));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  port.SetBaudRate(250000);  // not a standard rate: goes in through termios2
  // cfgetospeed has no code for 250000, so the custom rate is read back from the master with
  // ReadTtyBaudRate.
  EXPECT_EQ(ReadTtyBaudRate(pty.master), 250000u);
  EXPECT_EQ(port.Dcb().BaudRate, 250000u);
}

// While the port is open, setting a fixed setting to the value it already has is accepted
// silently. A different value throws sPortAlreadyOpen with code -1, and so does a second Open.
// Either way the port stays open under the old name.
TEST(CommPty, SameValueIsANoOpWhileOpenAndAChangeOfAFixedSettingRaises) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  port.Open();
  port.SetDeviceName(pty.slavePath);
  port.SetReadBufSize(4096);
  port.SetWriteBufSize(2048);
  port.SetMonitorEvents(kAllCommEvents);
  port.SetBaudRate(9600);
  ExpectCommError([&] { port.SetDeviceName("COM2"); }, sPortAlreadyOpen, -1);
  ExpectCommError([&] { port.SetReadBufSize(1); }, sPortAlreadyOpen, -1);
  ExpectCommError([&] { port.SetWriteBufSize(1); }, sPortAlreadyOpen, -1);
  ExpectCommError([&] { port.SetMonitorEvents({evRxChar}); }, sPortAlreadyOpen, -1);
  ExpectCommError([&] { port.Open(); }, sPortAlreadyOpen, -1);
  EXPECT_EQ(port.DeviceName(), pty.slavePath);
  EXPECT_TRUE(port.IsOpen());
}

TEST(CommPty, BytesBothWaysWithOnRxChargOnTheOwnersThread) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  std::string received;
  std::vector<int> counts;
  std::thread::id handlerThread;
  // The handler reads exactly the count it is given, so each event drains what it reports. The
  // bytes may come in several events, and each count must be positive.
  port.OnRxChar = [&](TCustomComm* sender, int32_t count) {
    handlerThread = std::this_thread::get_id();
    counts.push_back(count);
    std::string chunk(static_cast<size_t>(count), '\0');
    ASSERT_EQ(sender->Read(chunk.data(), count), count);
    received += chunk;
  };
  port.Open();
  pty.Send("$GPRMC,1*00\r\n");
  EXPECT_TRUE(PumpUntil([&] { return received.size() == 13; }));
  EXPECT_EQ(received, "$GPRMC,1*00\r\n");
  // The handler ran on the test's own thread, which shows it was handed over through the owner's
  // queue rather than called on the event thread.
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
  for (int c : counts) EXPECT_GT(c, 0);

  const uint8_t request[] = {0x73};
  // Write answers the number of bytes written. Receive then reads from the non-blocking master
  // everything the port sent.
  EXPECT_EQ(port.Write(request, 1), 1);
  EXPECT_EQ(pty.Receive(), "s");
}

// The handler never reads, so the bytes stay waiting. "abc" is reported once with 3, and quiet
// pumping adds no calls. After "de" arrives the count is 5, the whole waiting amount, not the 2
// new bytes.
TEST(CommPty, UnreadInputIsReportedOnceAndNewInputAgainWithTheWholeCount) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  std::vector<int> counts;
  port.OnRxChar = [&](TCustomComm*, int32_t count) { counts.push_back(count); };
  port.Open();
  pty.Send("abc");
  ASSERT_TRUE(PumpUntil([&] { return !counts.empty() && counts.back() == 3; }));
  const size_t calls = counts.size();
  PumpFor(100);
  EXPECT_EQ(counts.size(), calls);  // left unread: no event storm
  pty.Send("de");
  ASSERT_TRUE(PumpUntil([&] { return counts.back() == 5; }));
  char buf[5];
  // All five bytes are still waiting, in order, since no handler consumed them.
  EXPECT_EQ(port.Read(buf, 5), 5);
  EXPECT_EQ(std::string(buf, 5), "abcde");
}

TEST(CommPty, OpenThroughTheRegistryComMapping) {
  test_support::ScopedRegistryFolder registry;
  Pty pty;
  // COM7 has no ttyS form of its own here; the registry string sends it to the pty's slave path.
  MapComPort("COM7", pty.slavePath);
  TComm port;
  port.SetDeviceName("COM7");
  std::string received;
  port.OnRxChar = [&](TCustomComm* s, int32_t count) {
    std::string chunk(static_cast<size_t>(count), '\0');
    s->Read(chunk.data(), count);
    received += chunk;
  };
  port.Open();
  pty.Send("x");
  EXPECT_TRUE(PumpUntil([&] { return received == "x"; }));
}

TEST(CommPty, GnssProfileTriesItsNamesInOrder) {
  test_support::ScopedRegistryFolder registry;
  Pty pty;
  MapComPort("COM3", "/nonexistent/tty-for-com3");
  MapComPort("COM4", pty.slavePath);
  // The GNSS profile splits the name on CR and LF and upper-cases the COM names. DeviceName shows
  // the first entry until Open, then the one that opened. COM3 points at a missing path, so Open
  // moves on to COM4.
  TComm port(TCommProfile::GnssModule);
  port.SetDeviceName("com3\r\ncom4");
  EXPECT_EQ(port.DeviceName(), "COM3");
  EXPECT_EQ(port.DeviceNames(), (std::vector<std::string>{"COM3", "COM4"}));
  port.Open();
  EXPECT_EQ(port.DeviceName(), "COM4");
  port.Close();

  TComm none(TCommProfile::GnssModule);
  none.SetDeviceName("COM3");
  // With only the unopenable COM3 in the list, Open throws ENOENT and the name stays COM3.
  ExpectCommError([&] { none.Open(); }, sErrorAccessingDevice, ENOENT);
  EXPECT_EQ(none.DeviceName(), "COM3");
  EXPECT_FALSE(none.IsOpen());
  none.SetDeviceName("\n");  // no name left: the old one stays, and nothing can open
  EXPECT_EQ(none.DeviceName(), "COM3");
  ExpectCommError([&] { none.Open(); }, sErrorAccessingDevice, ENOENT);
}

TEST(CommPty, NonTtysAreRefusedAndLeaveThePortClosed) {
  const test_support::TempFolder folder("comm");
  const std::string file = folder.File("not-a-device");
  std::ofstream(file) << "plain file";
  TComm device;
  device.SetDeviceName(file);
  // The default profile requires a character device: a plain file is refused with
  // sInvalidDeviceHandle and code -1 before any tty call.
  ExpectCommError([&] { device.Open(); }, sInvalidDeviceHandle, -1);
  EXPECT_FALSE(device.IsOpen());

  // The GNSS profile does not check the kind; the tty settings then fail, and a half-opened
  // port is closed again.
  TComm gnss(TCommProfile::GnssModule);
  gnss.SetDeviceName(file);
  ExpectCommError([&] { gnss.Open(); }, sErrorUpdatingDcb, ENOTTY);
  EXPECT_FALSE(gnss.IsOpen());

  TComm missing;
  missing.SetDeviceName("/nonexistent/tty");
  // A path that does not exist fails in the open itself, with ENOENT.
  ExpectCommError([&] { missing.Open(); }, sErrorAccessingDevice, ENOENT);
  std::remove(file.c_str());
}

TEST(CommPty, ASecondPortCannotOpenTheSameDevice) {
  Pty pty;
  TComm first, second;
  first.SetDeviceName(pty.slavePath);
  second.SetDeviceName(pty.slavePath);
  first.Open();
  // While the first port holds the slave, the second gets EBUSY. After the first port closes, the
  // same second port opens it.
  ExpectCommError([&] { second.Open(); }, sErrorAccessingDevice, EBUSY);
  first.Close();
  second.Open();
  EXPECT_TRUE(second.IsOpen());
}

TEST(CommPty, ReadTimeoutAnswersMinusOneAndLeavesTheLockFree) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  port.SetReadTimeout(50);
  port.Open();
  pty.Send("abc");
  char buf[10];
  // With a 50 ms timeout, asking for 10 bytes when only 3 arrive answers -1, not a short count.
  EXPECT_EQ(port.Read(buf, 10), -1);
  int written = 0;
  // A write from another thread must succeed after the timed-out Read, showing that Read let go of
  // the port.
  std::thread other([&] { written = port.Write("ok", 2); });
  other.join();
  EXPECT_EQ(written, 2);
  EXPECT_EQ(pty.Receive(), "ok");
  // A zero-length read answers 0.
  EXPECT_EQ(port.Read(buf, 0), 0);
}

namespace {

// Runs what the owner's queue holds, so that a later check sees only new work.
void DrainOwnerQueue() {
  // ProcessMessages(0) runs what is queued without waiting. Looping until it answers 0 empties the
  // queue.
  while (platform::MessageQueue::ForCurrentThread().ProcessMessages(0) > 0) {
  }
}

// Waits until the owner's queue holds work it has not run (here: the event thread's hand-over),
// without running any of it.
bool OwnerQueueHasWork(int timeoutMs = 2000) {
  // Only tests the queue's descriptor for readability; nothing is taken off the queue.
  pollfd queue{platform::MessageQueue::ForCurrentThread().Fd(), POLLIN, 0};
  return ::poll(&queue, 1, timeoutMs) > 0;
}

// Closes `port` without pumping and checks that Close came back within its limit and left the
// device free at once: a second port opens it straight away.
void ExpectCloseFreesTheDeviceAtOnce(TCustomComm& port, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  port.Close();
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(port.IsOpen());
  // Staying under CloseWaitMs shows Close did not wait for the pending hand-over. The second
  // port's Open right after shows the device is free, since a device still held answers EBUSY, as
  // in the test above.
  EXPECT_LT(tookMs, port.CloseWaitMs()) << "Close waited out its limit for the hand-over";
  TComm other;
  other.SetDeviceName(path);
  EXPECT_NO_THROW(other.Open()) << "the device is still held after Close";
  EXPECT_TRUE(other.IsOpen());
}

}  // namespace

TEST(CommPty, CloseWhileAHandOverWaitsForTheOwnerAbandonsIt) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  int calls = 0;
  port.OnRxChar = [&](TCustomComm*, int32_t) { ++calls; };
  port.Open();
  // Emptied first so that OwnerQueueHasWork can see only the hand-over caused by "z".
  DrainOwnerQueue();
  pty.Send("z");
  // The event thread's hand-over is queued and waits for the owner, who does not pump.
  ASSERT_TRUE(OwnerQueueHasWork());
  ExpectCloseFreesTheDeviceAtOnce(port, pty.slavePath);
  // Pumping after Close must not deliver the abandoned event.
  PumpFor(50);
  EXPECT_EQ(calls, 0);  // the abandoned hand-over never runs
  // The port opens again normally after an abandoned hand-over.
  port.Open();
  EXPECT_TRUE(port.IsOpen());
}

// Close is called inside the handler, while the hand-over is still running. It must return within
// its limit, free the device, and end further delivery.
TEST(CommPty, CloseFromInsideAHandlerEndsTheBatch) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  int calls = 0;
  port.OnRxChar = [&](TCustomComm* s, int32_t) {
    ++calls;
    // The event thread waits for this very handler to return.
    ExpectCloseFreesTheDeviceAtOnce(*s, pty.slavePath);
  };
  port.Open();
  pty.Send("q");
  EXPECT_TRUE(PumpUntil([&] { return calls == 1; }));
  EXPECT_FALSE(port.IsOpen());
}

TEST(CommPty, AThrowingHandlerDoesNotStopLaterEvents) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  int calls = 0;
  port.OnRxChar = [&](TCustomComm* s, int32_t count) {
    ++calls;
    std::string chunk(static_cast<size_t>(count), '\0');
    s->Read(chunk.data(), count);
    if (calls == 1) throw std::runtime_error("handler failed");
  };
  port.Open();
  pty.Send("1");
  // The handler's exception passes out of the pump to the test. The second byte is still
  // delivered.
  EXPECT_THROW(PumpUntil([&] { return calls == 1; }), std::runtime_error);
  pty.Send("2");
  EXPECT_TRUE(PumpUntil([&] { return calls == 2; }));
}

TEST(CommPty, UnpluggedDeviceStopsEventsAndFailsReadAndWrite) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  int calls = 0;
  port.OnRxChar = [&](TCustomComm*, int32_t) { ++calls; };
  port.Open();
  // Closing the master makes the slave behave like an unplugged device.
  pty.CloseMaster();
  // Pumps in 10 ms steps, about 2 seconds at most, until the loss is noticed.
  for (int i = 0; i < 200 && !port.DeviceLost(); ++i) PumpFor(10);
  ASSERT_TRUE(port.DeviceLost());
  // Losing the device does not close the port. Read and Write then throw with EIO, and Close still
  // works.
  EXPECT_TRUE(port.IsOpen());
  char buf[4];
  ExpectCommError([&] { port.Read(buf, 4); }, sReadError, EIO);
  ExpectCommError([&] { port.Write("x", 1); }, sWriteError, EIO);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
}

TEST(CommPty, TheArrivalOfInputIsTakenOnTheEventThreadNotWhenTheOwnerGetsToIt) {
  Pty pty;
  TComm port;
  port.SetDeviceName(pty.slavePath);
  std::optional<TCustomComm::TRxArrival> arrival;
  std::chrono::steady_clock::time_point handled;
  int32_t read = 0;
  port.OnRxChar = [&](TCustomComm* sender, int32_t count) {
    handled = std::chrono::steady_clock::now();
    arrival = sender->RxArrival();
    std::string chunk(static_cast<size_t>(count), '\0');
    read += sender->Read(chunk.data(), count);
  };
  port.Open();
  // Before any input, RxArrival is an empty optional.
  EXPECT_FALSE(port.RxArrival());  // nothing has come yet
  const auto sent = std::chrono::steady_clock::now();
  pty.Send("$GPRMC,1*00\r\n");
  // The owner is busy for a while: the stamp must still be the moment the bytes came.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ASSERT_TRUE(PumpUntil([&] { return read == 13; }));
  ASSERT_TRUE(arrival);
  EXPECT_GE(arrival->At, sent);
  // The 300 ms bound sits under the 600 ms sleep, leaving margin, and still proves the stamp was
  // taken before the handler ran.
  EXPECT_GE(handled - arrival->At, std::chrono::milliseconds(300));
  // The waiting count is from when the event fired, so it may be only part of the 13 bytes.
  EXPECT_GE(arrival->Waiting, 1);
  EXPECT_LE(arrival->Waiting, 13);
}
