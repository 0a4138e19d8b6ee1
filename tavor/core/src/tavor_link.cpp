// The link itself: port handling, one request/reply exchange, decoding the time reply,
// notifications.
#include <chrono>
#include <thread>

#include "comm/comm_error.h"
#include "platform/clock.h"
#include "tavor/tavor.h"
#include "tavor/texts.h"

namespace tavor {

namespace {

// The wait for a reply normally ends by the reply timer; this only keeps a queue that has
// stopped serving timers from holding the window for ever.
constexpr auto kReplyWaitLimit = std::chrono::milliseconds(10 * kReplyWindowMs);

}  // namespace

// The port is owned here, and the message queue belongs to the constructing thread. PumpMessages
// serves that queue, and received bytes are handed to OnRxChar, which appends them to rx_.
TTavor::TTavor(comm::SerialDeviceFactory deviceFactory)
    : port_(std::make_unique<comm::TComm>(comm::TCommProfile::DeviceModule, std::move(deviceFactory))),
      queue_(platform::MessageQueue::ForCurrentThread()) {
  PumpMessages = [this] { queue_.ProcessMessages(0); };
  port_->OnRxChar = [this](comm::TCustomComm*, int32_t count) { OnRxChar(count); };
}

// The timer callback captures this, so the timer is killed before the port closes and the object
// goes away.
TTavor::~TTavor() {
  StopReplyTimer();
  port_->Close();
}

// With no OnTrace handler, every trace is dropped.
void TTavor::Trace(const std::string& text) {
  if (OnTrace) OnTrace(text, kTraceLine);
}

void TTavor::ClearBuffers() {
  rx_.clear();
  tx_.clear();
}

// Pumps messages at least once, even for 0 ms, and sleeps 1 ms between checks so the reply timer
// and other queued work can run during the wait.
void TTavor::Pause(uint32_t ms) {
  const uint32_t start = platform::TickCount();
  for (;;) {
    PumpMessages();
    const uint32_t now = platform::TickCount();
    // A wrapped tick count ends the pause early, as the original's pauses did.
    if (now < start || now - start >= ms) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Returns false without a trace when the port is already open. Otherwise it opens the numbered COM
// port with 8 data bits, no parity, one stop bit, and DTR and RTS low, then waits kPortSettleMs
// before reporting success.
bool TTavor::TakePort(int32_t portNumber) {
  if (port_->IsOpen()) return false;
  const std::string head = texts::TakePortHead(portNumber);
  try {
    port_->SetDeviceName("COM" + std::to_string(portNumber));
    port_->SetBaudRate(kDeviceBaudRate);
    port_->SetParity(comm::NOPARITY);
    port_->SetStopbits(comm::ONESTOPBIT);
    port_->SetDatabits(8);
    port_->Open();
    port_->SetDTR(false);
    port_->SetRTS(false);
    Pause(kPortSettleMs);
    Trace(head + texts::kTakePortDone);
    return true;
  } catch (const std::exception& error) {
    // An open that failed part-way must not leave the port open: every later take would fail.
    try {
      port_->Close();
    } catch (const std::exception&) {
    }
    Trace(head + texts::kTakePortFailed);
    // A port refused for lack of rights: the log also says which group the operator needs.
    if (const auto* commError = dynamic_cast<const comm::ECommError*>(&error)) {
      const std::string hint = comm::PortPermissionHint(port_->DeviceName(), commError->ErrorCode());
      if (!hint.empty()) Trace(hint);
    }
    return false;
  }
}

// Returns false at once if the port is not open, and returns false without a trace if closing
// throws.
bool TTavor::ReleasePort(int32_t portNumber) {
  if (!port_->IsOpen()) return false;
  Trace(texts::ReleasePort(portNumber));
  try {
    port_->Close();
    Pause(kPortSettleMs);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TTavor::OnRxChar(int32_t count) {
  if (count <= 0) return;
  Bytes chunk(static_cast<size_t>(count));
  // Read may return fewer than count bytes, and only the bytes actually read are appended.
  const int32_t n = port_->Read(chunk.data(), count);
  if (n > 0) rx_.insert(rx_.end(), chunk.begin(), chunk.begin() + n);
}

// Stopping the old timer first keeps at most one reply timer alive.
void TTavor::StartReplyTimer() {
  StopReplyTimer();
  replyTimer_ = queue_.SetTimer(kReplyWindowMs, [this] { OnReplyTimer(); }, false);
}

void TTavor::StopReplyTimer() {
  if (replyTimer_ != 0) queue_.KillTimer(replyTimer_);
  replyTimer_ = 0;
}

void TTavor::OnReplyTimer() {
  // Any byte within the window counts as a reply; its contents are judged later.
  state_ = rx_.empty() ? LinkState::NoReply : LinkState::ReplyReceived;
  // Zeroing the id tells StopReplyTimer that there is nothing left to kill.
  replyTimer_ = 0;
}

// Sends tx_ up to Attempts times and stops at the first attempt whose window saw any byte; each
// silent attempt is traced and notified as an error. When waiting, the overall result is reported
// once, as DeviceBack or DeviceLost. With Attempts 3 and an answer on the second try, one
// no-answer notice comes before DeviceBack. Without waiting, every attempt is sent and false is
// returned. If Attempts is zero or less, nothing is written.
bool TTavor::Exchange(const TSettings& settings, bool waitForReply) {
  bool replied = false;
  for (int32_t attempt = 1; attempt <= settings.Attempts && !replied; ++attempt) {
    Trace(texts::Attempt(attempt));
    state_ = LinkState::Waiting;
    StartReplyTimer();
    if (settings.ShowTrafic && !tx_.empty()) Trace(HexTrace("TX: ", tx_));
    port_->Write(tx_.data(), static_cast<int32_t>(tx_.size()));
    if (!waitForReply) continue;
    const auto deadline = std::chrono::steady_clock::now() + kReplyWaitLimit;
    // The loop ends when OnReplyTimer, run while the queue is pumped, changes state_.
    while (state_ == LinkState::Waiting) {
      PumpMessages();
      if (state_ != LinkState::Waiting) break;
      // Past the limit, the timer's verdict is taken at once from whatever rx_ holds.
      if (std::chrono::steady_clock::now() > deadline) {
        StopReplyTimer();
        OnReplyTimer();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (state_ == LinkState::NoReply) {
      Trace(texts::kNoAnswer);
      NotifyError(texts::kNoAnswer, settings);
    } else if (state_ == LinkState::ReplyReceived) {
      Trace(texts::kAnswerReceived);
      replied = true;
    }
    if (settings.ShowTrafic && !rx_.empty()) Trace(HexTrace("RX: ", rx_));
  }
  if (waitForReply) ReportClock(replied ? clockevents::TClockOutcome::DeviceBack : clockevents::TClockOutcome::DeviceLost,
                                replied ? texts::kAnswerReceived : texts::kNoAnswer);
  return waitForReply && replied;
}

// computerTime is read first, before any decoding or tracing, and is set even when the reply is
// rejected. A bad checksum and any other outcome than Ok get different traces, and both return
// false. On success, each status bit from kStatusBits that is set is traced on its own line.
bool TTavor::UnpackTimeReply(platform::DateTime& deviceTime, platform::DateTime& computerTime, uint8_t& status) {
  computerTime = platform::Now();
  Trace(texts::kUnpacking);
  const TimeReply reply = DecodeTimeReply(rx_.data(), rx_.size());
  if (reply.outcome == TimeReply::Outcome::BadChecksum) {
    Trace(texts::kBadChecksum);
    return false;
  }
  if (reply.outcome != TimeReply::Outcome::Ok) {
    Trace(texts::kIncorrectPacket);
    return false;
  }
  deviceTime = reply.deviceTime;
  status = reply.status;
  Trace(texts::Times(TraceTimeText(deviceTime), TraceTimeText(computerTime)));
  Trace(texts::Discrepancy(Discrepancy(deviceTime, computerTime)));
  Trace(texts::kStatusHeader);
  for (const auto& bit : texts::kStatusBits)
    if (status & bit.mask) Trace(std::string("\t\"") + bit.text + "\"");
  return true;
}

// The gap is absolute, so a device that is ahead or behind gives the same figure.
int64_t TTavor::Discrepancy(platform::DateTime deviceTime, platform::DateTime computerTime) {
  return DiscrepancyMs(computerTime, deviceTime);
}

// Any shown balloon is hidden even when this kind is disabled, so a muted notice still clears an
// older one.
void TTavor::Notify(const char* title, BalloonIcon icon, bool enabled, const std::string& text) {
  if (!TrayIcon) return;
  TrayIcon->HideBalloon();
  if (enabled) TrayIcon->ShowBalloon(title, icon, text, kBalloonTimeoutMs);
}

// Errors follow MsgError, warnings follow MsgUnResult and information follows MsgResult.
void TTavor::NotifyError(const std::string& text, const TSettings& s) {
  Notify(texts::kTitleError, BalloonIcon::Error, s.MsgError, text);
}
void TTavor::NotifyWarning(const std::string& text, const TSettings& s) {
  Notify(texts::kTitleWarning, BalloonIcon::Warning, s.MsgUnResult, text);
}
void TTavor::NotifyInfo(const std::string& text, const TSettings& s) {
  Notify(texts::kTitleInfo, BalloonIcon::Info, s.MsgResult, text);
}

}  // namespace tavor
