#pragma once
// TTavor: the link to the Tavor-1 device on a serial port, and the four operations built on it
// (read the device time, correct the computer clock, write the device time, reset the status).
//
// Thread contract: one object per process, created and used on the main thread. Port events
// and the 100 ms reply timer arrive through that thread's platform::MessageQueue, served
// while the operations wait (message-pumping pauses), so the window stays alive meanwhile.
// The operations do not guard against re-entry: the window calls them only while not busy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "clockevents/clock_event.h"
#include "comm/comm.h"
#include "platform/message_queue.h"
#include "tavor/device_codec.h"
#include "tavor/settings.h"
#include "tavor/tray_notifier.h"

namespace tavor {

// Kind of a log line: 0 a protocol trace line from the link, 1 a window message.
enum : int { kTraceLine = 0, kWindowLine = 1 };

using TTraceEvent = std::function<void(const std::string& text, int kind)>;
// One clock setting, refusal, lost or answering device, or another time service, with the
// log line that tells it (clock_report.cpp).
struct TClockReport {
  clockevents::TClockOutcome Outcome = clockevents::TClockOutcome::Set;
  platform::DateTime TimeSet = 0;     // the time set or refused; else the computer's time
  platform::DateTime TimeBefore = 0;  // the computer's time before
  double CorrectionMs = 0;            // TimeBefore minus TimeSet
  std::string Line;
};
using TClockReportEvent = std::function<void(const TClockReport&)>;
// Serves waiting window messages once, without blocking.
using MessagePump = std::function<void()>;

enum class LinkState : uint8_t { Idle = 0, Waiting = 1, NoReply = 2, ReplyReceived = 4 };

inline constexpr uint32_t kReplyWindowMs = 100;     // a reply counts when a byte came within it
inline constexpr uint32_t kPortSettleMs = 200;      // pause after opening and after closing
inline constexpr uint32_t kDeviceBaudRate = 9600;   // the device's line: 9600 8N1
inline constexpr int kBalloonTimeoutMs = 10000;
inline constexpr int kWriteMsThreshold = 50;        // a write is sent in the first 50 ms of a second
inline constexpr int kWriteWaitLimitMs = 1000;      // never wait longer than one second for it
inline constexpr int kWriteWakeMarginMs = 30;       // wake this long before the second begins

class TTavor {
 public:
  // `deviceFactory` makes the device behind the port; empty means a real tty.
  explicit TTavor(comm::SerialDeviceFactory deviceFactory = {});
  ~TTavor();
  TTavor(const TTavor&) = delete;
  TTavor& operator=(const TTavor&) = delete;

  TTraceEvent OnTrace;
  TClockReportEvent OnClockReport;
  ITrayNotifier* TrayIcon = nullptr;
  // Default: the calling thread's MessageQueue; a Qt program serves its whole event loop.
  MessagePump PumpMessages;

  LinkState State() const { return state_; }
  Bytes& RxBuffer() { return rx_; }
  Bytes& TxBuffer() { return tx_; }
  comm::TComm& Port() { return *port_; }

  // --- the link ---
  void ClearBuffers();
  bool TakePort(int32_t portNumber);
  bool ReleasePort(int32_t portNumber);
  bool Exchange(const TSettings& settings, bool waitForReply);
  bool UnpackTimeReply(platform::DateTime& deviceTime, platform::DateTime& computerTime, uint8_t& status);
  static int64_t Discrepancy(platform::DateTime deviceTime, platform::DateTime computerTime);
  void NotifyError(const std::string& text, const TSettings& settings);
  void NotifyWarning(const std::string& text, const TSettings& settings);
  void NotifyInfo(const std::string& text, const TSettings& settings);

  // --- the operations; each returns true, outcomes go to traces and notifications ---
  bool ReadDeviceTime(const TSettings& settings);
  bool SyncComputerTime(const TSettings& settings);
  bool WriteDeviceTime(const TSettings& settings);
  bool ResetDeviceStatus(const TSettings& settings);
  bool ApplyDeviceTime(platform::DateTime deviceTime, const TSettings& settings, int64_t discrepancyMs,
                       uint8_t status);
  // Hands a clock outcome to OnClockReport; `timeSet` 0: the computer's time now for both times.
  void ReportClock(clockevents::TClockOutcome outcome, const std::string& line, platform::DateTime timeSet = 0,
                   platform::DateTime timeBefore = 0);

 private:
  void Trace(const std::string& text);
  void Notify(const char* title, BalloonIcon icon, bool enabled, const std::string& text);
  void Pause(uint32_t ms);
  void OnRxChar(int32_t count);
  void StartReplyTimer();
  void StopReplyTimer();
  void OnReplyTimer();
  // The common frame: clear, fill, take, run `body`, release, also when `body` throws.
  void RunSession(const TSettings& settings, const Bytes& request, const std::function<void()>& body);
  // Waits for the first 50 ms of a second (one second at most); answers the time to send.
  platform::DateTime WaitForWriteMoment();

  std::unique_ptr<comm::TComm> port_;
  platform::MessageQueue& queue_;
  platform::MessageQueue::TimerId replyTimer_ = 0;
  LinkState state_ = LinkState::Idle;
  Bytes rx_, tx_;
};

}  // namespace tavor
