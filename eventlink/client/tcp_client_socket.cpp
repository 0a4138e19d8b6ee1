/*
 * Keeps one client connection to an event server over an asynchronous socket that the creating
 * thread's message queue serves, reconnecting on a one-shot timer and announcing identity and
 * subscriptions on each connect and each refresh tick. Outgoing packets share one send buffer,
 * with a parallel list of packet sizes, so a packet counts as gone only once all its bytes are
 * taken. Events arriving in a burst are gathered and flushed by a posted message, after a time
 * window, or once a chunk is full, while other values flush at once. Socket and timer callbacks
 * enter through BindHandler, which takes the object's lock and does nothing after Shutdown or once
 * the object is freed. Received bytes are cut into packets and dispatched to the event, data,
 * monitor and server-info callbacks.
 */
#include "eventlink/client/tcp_client_socket.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "eventlink/client/process_settings.h"
#include "eventlink/wire/event_packet.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/text_conversion.h"
#include "eventlink/wire/text_packet.h"
#include "eventlink/wire/value_packet.h"
#include "otherutils/daylight_period.h"
#include "wire/calendar_date.h"
#include "eventlink/client/daylight_span.h"

namespace eventlink {

namespace {
// Size of each Receive call; OnReadable keeps a buffer of this size on its stack.
constexpr size_t kReceiveChunk = 65536;
constexpr size_t kReceivePerWakeup = 4 * 1024 * 1024;  // the queue calls again while data waits
// Sent bytes at the front are deleted only once at least this many have gone and they make up half
// the buffer or more, so each compaction moves no more bytes than it frees.
constexpr size_t kCompactThreshold = 65536;

// Bit 18 from the first time stamp's daylight period: set in daylight time, cleared in
// standard time, kept as given in a transition hour.
template <typename Code>
Code WithDaylightBit(Code code, int32_t period) {
  switch (period) {
    case otherutils::kStandardTime: return code & ~static_cast<Code>(kDaylightFlag);
    case otherutils::kDaylightTime: return code | static_cast<Code>(kDaylightFlag);
    default: return code;
  }
}
}  // namespace

// Wraps a member function as a queue callback that holds only a weak pointer, so a callback that
// runs after the object is freed does nothing. It takes Lock_, skips the call after Shutdown and
// raises dispatchDepth_ for the call's duration; the Leave guard lowers it again even if the
// member throws. The members then lock Lock_ again, so Lock_ must allow the same thread to take it
// again.
template <typename F>
auto TTCPClientSocket::BindHandler(F&& f) {
  std::weak_ptr<TTCPClientSocket> weak = weak_from_this();
  return [weak, f = std::forward<F>(f)]() {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->Lock_);
    if (self->shutDown_) return;
    ++self->dispatchDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{self->dispatchDepth_};
    (self.get()->*f)();
  };
}

// Binds the socket to the calling thread's shared queue, so the object belongs to that thread. The
// connection name is cut to the wire length here and in ApplyConfig.
TTCPClientSocket::TTCPClientSocket(const TConnectionConfig& config)
    : queue_(platform::MessageQueue::SharedForCurrentThread()),
      OBJChangeCode_(config.OBJChangeCode),
      bIKMEventMode_(config.bIKMEventMode),
      ComputerName_(config.ComputerName),
      ExeName_(config.ExeName),
      ConnectionName_(CutToWireLength(config.ConnectionName, kConnectionNameMax)),
      UserName_(config.UserName),
      Socket_(queue_) {
  Socket_.SetHost(config.ServerIP);
  Socket_.SetPort(config.ServerPort);
}

// Init runs only after the shared_ptr owns the object, because weak_from_this in BindHandler would
// give an empty pointer during construction.
std::shared_ptr<TTCPClientSocket> TTCPClientSocket::Create(const TConnectionConfig& config) {
  std::shared_ptr<TTCPClientSocket> connection(new TTCPClientSocket(config));
  connection->Init();
  return connection;
}

void TTCPClientSocket::Init() {
  TAsyncSocket::Handlers handlers;
  handlers.onConnect = BindHandler(&TTCPClientSocket::OnConnect);
  handlers.onDisconnect = BindHandler(&TTCPClientSocket::OnDisconnect);
  handlers.onReadable = BindHandler(&TTCPClientSocket::OnReadable);
  handlers.onWritable = BindHandler(&TTCPClientSocket::OnWritable);
  Socket_.SetHandlers(std::move(handlers));
  Socket_.SetOwnerLock(&Lock_);
  // The refresh timer repeats (last argument true); the connect timer armed next fires once.
  RefreshTimer_ = queue_->SetTimer(kRefreshIntervalMs, BindHandler(&TTCPClientSocket::OnRefreshTimer), true);
  EnableConnectTimer();
}

TTCPClientSocket::~TTCPClientSocket() { Shutdown(); }

// Calling it again does nothing. Killing the timers stops new callbacks, and PushGathered sends
// only what the kernel takes at once, without waiting.
void TTCPClientSocket::Shutdown() {
  std::lock_guard lock(Lock_);
  if (shutDown_) return;
  shutDown_ = true;
  DisableConnectTimer();
  if (RefreshTimer_) queue_->KillTimer(RefreshTimer_);
  RefreshTimer_ = 0;
  if (ResendTimerId_) queue_->KillTimer(ResendTimerId_);
  ResendTimerId_ = 0;
  // Events gathered for the next flush were already accepted: they still go out.
  PushGathered();
  Socket_.Close(false);
}

// Hands the kernel whatever it takes right now before closing; the rest stays in the buffer.
void TTCPClientSocket::CloseSocket() {
  std::lock_guard lock(Lock_);
  PushGathered();
  Socket_.Close(true);
}

void TTCPClientSocket::DisableConnectTimer() {
  connectWanted_ = false;
  if (ConnectTimer_) queue_->KillTimer(ConnectTimer_);
  ConnectTimer_ = 0;
}

// Does nothing after shutdown or while a timer already waits. connectWanted_ records that an
// attempt is due, so a timer the queue could not make is retried later.
void TTCPClientSocket::EnableConnectTimer() {
  if (shutDown_ || ConnectTimer_) return;
  connectWanted_ = true;
  // 0: the queue could not make the timer now; RetryMissingConnectTimer tries again later.
  ConnectTimer_ = queue_->SetTimer(kConnectDelayMs, BindHandler(&TTCPClientSocket::OnConnectTimer), false);
}

// Called from QueueValue, SendEventLocked and the refresh timer; it rearms only while no socket is
// open.
void TTCPClientSocket::RetryMissingConnectTimer() {
  if (connectWanted_ && ConnectTimer_ == 0 && !Socket_.IsOpen()) EnableConnectTimer();
}

// The socket is not closed here; the current connection stays as it is.
void TTCPClientSocket::ApplyConfig(const TConnectionConfig& config) {
  std::lock_guard lock(Lock_);
  ConnectionName_ = CutToWireLength(config.ConnectionName, kConnectionNameMax);
  OBJChangeCode_ = config.OBJChangeCode;
  bIKMEventMode_ = config.bIKMEventMode;
  Socket_.SetHost(config.ServerIP);
  Socket_.SetPort(config.ServerPort);
  UserName_ = config.UserName;
}

// --- send buffer ---

int32_t TTCPClientSocket::PendingLength() const {
  std::lock_guard lock(Lock_);
  return static_cast<int32_t>(PendingBytes());
}

// A limit of 0 or less means no limit. Otherwise the check is made before appending, so with a
// limit of 1000 and 999 bytes pending, one more packet of any size still goes in.
bool TTCPClientSocket::UnderBufferLimit() const {
  const int32_t limit = ProcessSettings().ClientBufSize;
  return limit <= 0 || PendingBytes() < static_cast<size_t>(limit);
}

// The recorded size is the buffer's growth. ConsumeSent relies on packetSizes_ holding each unsent
// packet, whole and in order.
void TTCPClientSocket::AppendPacket(const Variant& value) {
  const size_t before = SendBuffer_.Length();
  AppendValuePacket(value, SendBuffer_);
  packetSizes_.push_back(static_cast<uint32_t>(SendBuffer_.Length() - before));
}

// An empty packet is ignored, so packetSizes_ never holds a zero size.
void TTCPClientSocket::AppendRawPacket(std::string_view bytes) {
  if (bytes.empty()) return;
  SendBuffer_.Append(bytes.data(), bytes.size());
  packetSizes_.push_back(static_cast<uint32_t>(bytes.size()));
}

// Also drops a packet that is partly on the wire.
void TTCPClientSocket::DiscardSendBuffer() {
  std::lock_guard lock(Lock_);
  SendBuffer_.Clear();
  sendHead_ = 0;
  frontSent_ = 0;
  packetSizes_.clear();
}

// Moves sendHead_ only over whole packets. Example: sizes [10, 20] with frontSent_ 0 and 15 bytes
// taken: the 10 is popped and sendHead_ grows by 10. frontSent_ is left at 5, the part of the
// 20-byte packet already sent.
void TTCPClientSocket::ConsumeSent(size_t count) {
  frontSent_ += count;
  while (!packetSizes_.empty() && frontSent_ >= packetSizes_.front()) {
    frontSent_ -= packetSizes_.front();
    sendHead_ += packetSizes_.front();
    packetSizes_.pop_front();
  }
  CompactSendBuffer();
}

// Example: sendHead_ 70000 with length 120000 deletes the prefix (140000 >= 120000); with length
// 200000 it waits.
void TTCPClientSocket::CompactSendBuffer() {
  if (sendHead_ == SendBuffer_.Length()) {
    SendBuffer_.Clear();
    sendHead_ = 0;
  } else if (sendHead_ >= kCompactThreshold && sendHead_ * 2 >= SendBuffer_.Length()) {
    SendBuffer_.DeleteRange(0, static_cast<ptrdiff_t>(sendHead_));
    sendHead_ = 0;
  }
}

// Over the limit the value is dropped without notice. Unlike events, it is flushed at once when
// connected.
void TTCPClientSocket::QueueValue(const Variant& value) {
  std::lock_guard lock(Lock_);
  RetryMissingConnectTimer();
  if (UnderBufferLimit()) AppendPacket(value);
  if (IsConnected()) Flush();
}

// Appends only, with no limit check and no flush; the bytes go out with the next flush.
void TTCPClientSocket::QueueRaw(std::string_view bytes) {
  std::lock_guard lock(Lock_);
  AppendRawPacket(bytes);
}

// Sends from sendHead_ + frontSent_, the first byte not yet taken. A refusal raises SendFails_;
// past MaxSendFailsCount the connection is closed and the bytes stay in the buffer.
void TTCPClientSocket::Flush() {
  std::lock_guard lock(Lock_);
  while (SendBuffer_.Length() > sendHead_ + frontSent_) {
    if (!IsConnected()) return;
    const size_t offset = sendHead_ + frontSent_;
    size_t taken = 0;
    const auto result = Socket_.Send(SendBuffer_.Data() + offset, SendBuffer_.Length() - offset, taken);
    if (result == TAsyncSocket::SendResult::Sent) {
      ConsumeSent(taken);
      SendFails_ = 0;
      continue;
    }
    ++SendFails_;
    if (SendFails_ > MaxSendFailsCount()) {
      SendFails_ = 0;
      Socket_.Close(true);
      return;
    }
    // In the synchronous mode it retries after 1 ms sleeps while holding Lock_. The thread is
    // blocked until the socket takes bytes or the failure count closes it.
    if (ProcessSettings().ClientAsyncResend == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    if (!IsConnected()) return;
    if (ResendTimerId_ == 0)
      ResendTimerId_ = queue_->SetTimer(kResendDelayMs, BindHandler(&TTCPClientSocket::OnResendTimer), false);
    // The socket says when it can take more; the timer stays as the fallback.
    Socket_.WantWritable(true);
    // Each asynchronous wait starts counting refusals afresh.
    SendFails_ = 0;
    return;
  }
}

// Runs after each event is appended. With no flush posted, StartOrEndBurst decides; with one
// posted, only a full chunk or an ended window sends now.
void TTCPClientSocket::FlushOrGather() {
  if (!IsConnected()) return;
  if (gatherFlushPosted_) {
    // Within a burst the clock is read only every few events; it is the costlier check.
    // A full chunk goes at once, unless the socket is still full: then the writable report,
    // the resend timer or the window's end retries.
    const bool due = (!WaitingForSocket() && PendingBytes() >= kGatherBytes) ||
                     (++gatheredSinceClock_ >= kGatherClockEvery && GatherWindowEnded());
    if (due) FlushGatheredNow();
    return;
  }
  StartOrEndBurst();
}

[[gnu::noinline]] bool TTCPClientSocket::GatherWindowEnded() {
  // Resets the counter, so within a burst the clock is read once every kGatherClockEvery events.
  gatheredSinceClock_ = 0;
  return std::chrono::steady_clock::now() - lastFlush_ >= kGatherWindow;
}

[[gnu::noinline]] void TTCPClientSocket::FlushGatheredNow() {
  lastFlush_ = std::chrono::steady_clock::now();
  FlushGathered();
}

// The first event after a quiet window goes out at once. Events that follow within the window wait
// for the posted flush.
[[gnu::noinline]] void TTCPClientSocket::StartOrEndBurst() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastFlush_ >= kGatherWindow) {
    lastFlush_ = now;
    FlushGathered();
    return;
  }
  // A burst: the rest goes out when the queue next runs, after the window with one of the
  // next events, or once a full chunk has gathered.
  gatherFlushPosted_ = true;
  gatheredSinceClock_ = 0;
  if (!queue_->Post(BindHandler(&TTCPClientSocket::OnGatherFlush))) {
    // The owner thread's queue is gone: nothing would run the flush later.
    gatherFlushPosted_ = false;
    FlushGathered();
  }
}

// Clearing the flag lets the next event make a fresh decision. Setting lastFlush_ makes events
// right after it count as a burst.
void TTCPClientSocket::OnGatherFlush() {
  gatherFlushPosted_ = false;
  lastFlush_ = std::chrono::steady_clock::now();
  FlushGathered();
}

// The posted flush, the resend timer and the writable report all come through here.
void TTCPClientSocket::FlushGathered() {
  if (!IsConnected()) return;
  // The kernel would take the bytes and the closed peer would throw them away. They stay for
  // the next connection; the reader takes in what the peer sent before closing, then closes.
  if (Socket_.PeerHasClosed()) return;
  Flush();
}

// No failure count, sleep or timer: it stops at the first refusal. Callers hold Lock_.
void TTCPClientSocket::PushGathered() {
  while (IsConnected() && SendBuffer_.Length() > sendHead_ + frontSent_) {
    const size_t offset = sendHead_ + frontSent_;
    size_t taken = 0;
    if (Socket_.Send(SendBuffer_.Data() + offset, SendBuffer_.Length() - offset, taken) !=
        TAsyncSocket::SendResult::Sent)
      return;
    ConsumeSent(taken);
  }
}

// Both retries hold the bytes back, like a gathered flush, once the server has closed.
void TTCPClientSocket::OnResendTimer() {
  // Cleared first, so a refusal during this flush can arm a new timer.
  ResendTimerId_ = 0;
  FlushGathered();
}

void TTCPClientSocket::OnWritable() {
  // Flush asks for the writable report again if the socket refuses once more.
  Socket_.WantWritable(false);
  FlushGathered();
}

// --- sending ---

int32_t TTCPClientSocket::DaylightPeriodOf(platform::DateTime time1) {
  return daylightSpan_.Period(otherutils::ProcessDaylightRules(), time1);
}

// The text is moved out of the record, so event.Text is empty while the view is used. Only the
// text framing writes it back.
int32_t TTCPClientSocket::SendEvent(TEvRecord event) {
  const std::string text = std::move(event.Text);
  return SendEvent(event, text);
}

int32_t TTCPClientSocket::SendEvent(TEvRecord& event, std::string_view text) {
  std::lock_guard lock(Lock_);
  return SendEventLocked(event, text);
}

// Returns kEventBadTime, kEventBufferFull or kEventQueued. A Key3 of 0 takes OBJChangeCode_. In
// IKM mode a Key2 of kIkmReservedKeyOffset + 5 becomes 5. Time3 is copied from Time2.
int32_t TTCPClientSocket::SendEventLocked(TEvRecord& event, std::string_view text) {
  // Neither framing can carry such a time, and the server could not route it.
  if (!HasCalendarForm(event.Time1) || !HasCalendarForm(event.Time2)) return kEventBadTime;
  RetryMissingConnectTimer();
  if (event.Key3 == 0) {
    if (bIKMEventMode_ && event.Key2 > kIkmReservedKeyOffset && event.Key2 <= kIkmReservedKeyLast) {
      event.Key2 -= kIkmReservedKeyOffset;
    }
    event.Key3 = OBJChangeCode_;
  }
  event.EvCode = WithDaylightBit(event.EvCode, DaylightPeriodOf(event.Time1));
  event.Time3 = event.Time2;
  // Gathered bytes would otherwise count against the limit before the kernel had its chance.
  // Once the kernel has refused bytes, a slow server would cost a refused send per event: the
  // kernel is asked again every few events only (the writable report and the resend timer
  // ask too, when the thread pumps).
  bool underLimit = UnderBufferLimit();
  // The retry happens only while a gathered flush is pending. If the kernel already refused bytes,
  // only every kRetryBlockedEvery-th event tries again.
  if (!underLimit && gatherFlushPosted_ && IsConnected() &&
      (!WaitingForSocket() || ++eventsWhileBlocked_ % kRetryBlockedEvery == 0)) {
    Flush();
    underLimit = UnderBufferLimit();
  }
  // A refused event still runs FlushOrGather, so earlier bytes keep moving.
  int32_t result = kEventBufferFull;
  if (underLimit) {
    // ValueEvents_ comes from the last server-info packet, so the server chooses the framing.
    if (ValueEvents_) {
      // Built straight into the send buffer; the bytes are those of the general encoder.
      const size_t before = SendBuffer_.Length();
      AppendEventPacket(event, text, SendBuffer_);
      packetSizes_.push_back(static_cast<uint32_t>(SendBuffer_.Length() - before));
    } else {
      event.Text.assign(text);
      AppendRawPacket(BuildTextPacket(MakeEventTextRecord(event)));
    }
    result = kEventQueued;
  }
  FlushOrGather();
  return result;
}

// Goes through QueueValue, so it is flushed at once rather than gathered. The Tag is always
// replaced with kDataTag.
void TTCPClientSocket::SendData(TDataRecord data) {
  std::lock_guard lock(Lock_);
  // The calendar form of the value packet cannot carry such a time: the record is dropped.
  if (!HasCalendarForm(data.Time1) || !HasCalendarForm(data.Time2)) return;
  data.DataCode = WithDaylightBit<int64_t>(data.DataCode, DaylightPeriodOf(data.Time1));
  data.Tag = kDataTag;
  QueueValue(MakeDataPacket(data));
}

// Places the announcement ahead of the queued packets. Example: sizes [30, 40, 50] with frontSent_
// 10 and sendHead_ 0 gives keepEnd 30 and keepPackets 1. The other 90 bytes and the sizes [40, 50]
// are set aside, then appended again after the announcement.
void TTCPClientSocket::Announce(bool first) {
  std::lock_guard lock(Lock_);
  // Take out what waits; a packet already partly on the wire stays in front to be finished.
  size_t keepEnd = sendHead_;
  size_t keepPackets = 0;
  if (frontSent_ > 0 && !packetSizes_.empty()) {
    keepEnd += packetSizes_.front();
    keepPackets = 1;
  }
  TDynArrayStream older;
  older.AppendRange(SendBuffer_, static_cast<ptrdiff_t>(keepEnd),
                    static_cast<ptrdiff_t>(SendBuffer_.Length() - keepEnd));
  const std::vector<uint32_t> olderSizes(packetSizes_.begin() + keepPackets, packetSizes_.end());
  packetSizes_.resize(keepPackets);
  SendBuffer_.SetPosition(keepEnd);

  // With no connection name configured, the application title is used.
  const std::string name = ConnectionName_.empty() ? ApplicationTitle() : ConnectionName_;
  AppendRawPacket(BuildTextPacket(MakeHelloRecord(name)));
  // QueueValue may flush these while the older packets are set aside. They still reach the server
  // before those packets.
  QueueValue(MakeIdentityPacket(name, ComputerName_, ExeName_, UserName_));
  QueueValue(MakeBarePacket(OnDataMonitor_ ? pkMonitorOn : pkMonitorOff));
  // Only a new connection clears the server's subscriptions before the local filters are replayed;
  // a refresh adds them over the existing ones.
  if (first) QueueValue(MakeBarePacket(pkEvSubscribeClear));
  for (size_t i = 0; i < EvFilters_.EvFilterCount(); ++i) {
    const auto& entry = EvFilters_.EvFilterAt(i);
    QueueValue(MakeEvSubscribePacket(pkEvSubscribe, entry.Keys, entry.Group));
  }
  if (first) QueueValue(MakeBarePacket(pkDataSubscribeClear));
  for (const auto& entry : DataFilters_.Records())
    QueueValue(MakeDataSubscribePacket(pkDataSubscribe, entry.Key1, entry.Key2, entry.Key3, entry.Key4,
                                       entry.Group));

  // Puts the set-aside packets back in their original order.
  SendBuffer_.Append(older.Data(), older.Length());
  packetSizes_.append(olderSizes.data(), olderSizes.data() + olderSizes.size());
  if (PendingLength() > 0) Flush();
}

// --- subscriptions ---

void TTCPClientSocket::EvSubscribe(const EvKeys& keys, int32_t group, TEvCallback callback, void* userData) {
  std::lock_guard lock(Lock_);
  EvFilters_.AddEvFilter(keys, group, reinterpret_cast<TCodePointer>(callback),
                         reinterpret_cast<uintptr_t>(userData));
  QueueValue(MakeEvSubscribePacket(pkEvSubscribe, keys, group));
}

void TTCPClientSocket::EvSubscribeDelOne(const EvKeys& keys, int32_t group) {
  std::lock_guard lock(Lock_);
  EvFilters_.DelEvFilter(keys, group);
  QueueValue(MakeEvSubscribePacket(pkEvSubscribeDelOne, keys, group));
}

void TTCPClientSocket::EvSubscribeDelGroup(int32_t group) {
  std::lock_guard lock(Lock_);
  EvFilters_.DelEvGroup(group);
  QueueValue(MakeGroupPacket(pkEvSubscribeDelGroup, group));
}

void TTCPClientSocket::EvSubscribeClear() {
  std::lock_guard lock(Lock_);
  EvFilters_.ClearEvFilters();
  QueueValue(MakeBarePacket(pkEvSubscribeClear));
}

void TTCPClientSocket::DataSubscribe(int32_t key1, int32_t key2, int32_t key3, int32_t key4, int32_t group,
                                     TDataCallback callback, void* userData) {
  std::lock_guard lock(Lock_);
  DataFilters_.AddDataFilter(key1, key2, key3, key4, group, reinterpret_cast<TCodePointer>(callback),
                             reinterpret_cast<uintptr_t>(userData));
  QueueValue(MakeDataSubscribePacket(pkDataSubscribe, key1, key2, key3, key4, group));
}

void TTCPClientSocket::DataSubscribeDelOne(int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                                           int32_t group) {
  std::lock_guard lock(Lock_);
  DataFilters_.DelDataFilter(key1, key2, key3, key4, group);
  QueueValue(MakeDataSubscribePacket(pkDataSubscribeDelOne, key1, key2, key3, key4, group));
}

void TTCPClientSocket::DataSubscribeDelGroup(int32_t group) {
  std::lock_guard lock(Lock_);
  DataFilters_.DelDataGroup(group);
  QueueValue(MakeGroupPacket(pkDataSubscribeDelGroup, group));
}

void TTCPClientSocket::DataSubscribeClear() {
  std::lock_guard lock(Lock_);
  DataFilters_.ClearDataFilters();
  QueueValue(MakeBarePacket(pkDataSubscribeClear));
}

// A null callback turns monitoring off at the server; Announce repeats the current state.
void TTCPClientSocket::DataMonitorSubscribe(TDataCallback callback, void* userData) {
  std::lock_guard lock(Lock_);
  OnDataMonitor_ = callback;
  OnDataMonitorData_ = userData;
  QueueValue(MakeBarePacket(callback ? pkMonitorOn : pkMonitorOff));
}

// Sends no packet; the callback runs on the next server-info packet.
void TTCPClientSocket::ServerInfoSubscribe(TServerInfoCallback callback, void* userData) {
  std::lock_guard lock(Lock_);
  OnServerInfo_ = callback;
  OnServerInfoData_ = userData;
}

// Adding a null or already-listed callback, or removing one not listed, changes nothing.
void TTCPClientSocket::StateSubscribe(TStateCallback callback, bool add) {
  std::lock_guard lock(Lock_);
  auto it = std::find(StateCallbacks_.begin(), StateCallbacks_.end(), callback);
  if (add && it == StateCallbacks_.end() && callback) StateCallbacks_.push_back(callback);
  if (!add && it != StateCallbacks_.end()) StateCallbacks_.erase(it);
}

// --- connection cycle ---

void TTCPClientSocket::OnConnectTimer() {
  // connectWanted_ is cleared, so RetryMissingConnectTimer arms nothing while this attempt runs;
  // OnDisconnect arms the next one.
  ConnectTimer_ = 0;
  connectWanted_ = false;
  Socket_.Open();
}

void TTCPClientSocket::OnConnect() {
  // A socket connected to itself is closed without announcing. A state notification is posted
  // either way.
  if (Socket_.IsConnectedToItself()) {
    Socket_.Close(true);
  } else {
    Announce(true);
    Announced_ = true;
  }
  PostStateNotification();
}

// Only a connection that was announced posts a second notification.
void TTCPClientSocket::OnDisconnect() {
  if (Announced_) PostStateNotification();
  Announced_ = false;
  if (ResendTimerId_) queue_->KillTimer(ResendTimerId_);
  ResendTimerId_ = 0;
  // A packet cut off by the drop goes out again whole on the next connection.
  frontSent_ = 0;
  SendFails_ = 0;
  EnableConnectTimer();
}

// Repeats the announcement without clears. If the Flush closes the connection, nothing is
// announced.
void TTCPClientSocket::OnRefreshTimer() {
  std::lock_guard lock(Lock_);
  RetryMissingConnectTimer();
  if (!IsConnected()) return;
  // Gathered events were sent before the refresh began: they stay ahead of its packets.
  Flush();
  if (IsConnected()) Announce(false);
}

// Coalesces changes: while one notification is pending, further changes post nothing. The
// callbacks then run once and read the current state.
void TTCPClientSocket::PostStateNotification() {
  if (statePending_) return;
  statePending_ = true;
  std::weak_ptr<TTCPClientSocket> weak = weak_from_this();
  queue_->Post([weak] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->Lock_);
    self->statePending_ = false;
    if (self->shutDown_) return;
    ++self->dispatchDepth_;
    self->NotifyState();
    --self->dispatchDepth_;
  });
}

void TTCPClientSocket::NotifyState() {
  // Iterates over a copy, so a callback may subscribe or unsubscribe during the loop.
  const auto callbacks = StateCallbacks_;
  for (auto callback : callbacks) {
    if (shutDown_) return;
    try {
      callback();
    } catch (...) {
      // One failing subscriber must not keep the others uninformed.
    }
  }
}

// --- receiving ---

void TTCPClientSocket::OnReadable() {
  // Reads in 64 KiB chunks, up to 4 MiB per wakeup, then decodes every complete packet. Only value
  // packets are dispatched, and event lists take the direct decoder first. A closed peer is closed
  // only after all received data is dispatched.
  uint8_t chunk[kReceiveChunk];
  size_t total = 0;
  bool closed = false;
  while (total < kReceivePerWakeup) {
    const size_t n = Socket_.Receive(chunk, sizeof chunk, closed);
    if (n == 0) break;
    Extractor_.Append(chunk, n);
    total += n;
  }
  std::vector<TEvRecord> events;  // per call: a callback may pump and come back in here
  std::vector<TEvFilterEntry> matches;
  while (!shutDown_ && Extractor_.NextPacket()) {
    if (Extractor_.LastKind() != pfValue) continue;
    if (DecodeEventsPayload(Extractor_.PacketData(), Extractor_.PacketLength(), events))
      DispatchEvents(events, matches);
    else
      DispatchPacket(DecodeValuePayload(Extractor_.PacketBuffer()));
  }
  if (closed && !shutDown_) Socket_.Close(true);
}

// Event lists that reach this path get their own matches vector.
void TTCPClientSocket::DispatchPacket(const Variant& packet) {
  const ReceivedPacket received = ClassifyReceivedPacket(packet);
  switch (received.type) {
    case ReceivedPacket::Type::Events: {
      std::vector<TEvFilterEntry> matches;
      DispatchEvents(received.events, matches);
      break;
    }
    case ReceivedPacket::Type::Data: DispatchData(received.data); break;
    case ReceivedPacket::Type::ServerInfo: DispatchServerInfo(packet, received.valueEvents); break;
    default: break;
  }
}

// The matches vector is reused across events and calls. The subscription lookup runs only if the
// filter revision changed during the dispatch.
void TTCPClientSocket::DispatchEvents(const std::vector<TEvRecord>& events, std::vector<TEvFilterEntry>& matches) {
  for (const auto& event : events) {
    const EvKeys keys{event.Key1, event.Key2, event.Key3, event.Key4, event.Key5};
    EvFilters_.CollectEvMatches(keys, matches);
    // Only a removal during the dispatch can leave a collected entry unsubscribed.
    const uint64_t revision = EvFilters_.Revision();
    for (const auto& match : matches) {
      if (shutDown_) return;
      if (!match.Callback) continue;
      if (EvFilters_.Revision() != revision && !EvFilters_.IsSubscribed(match.Serial)) continue;
      reinterpret_cast<TEvCallback>(match.Callback)(
          reinterpret_cast<void*>(match.UserData), event.EvCode, event.Key1, event.Key2, event.Key3,
          event.Key4, event.Key5, event.Text.c_str(), event.Time1, event.Time2);
    }
  }
}

void TTCPClientSocket::DispatchData(const TDataRecord& data) {
  const auto matches = DataFilters_.CollectDataMatches(data);
  auto call = [&data](TDataCallback callback, void* userData) {
    callback(userData, data.DataCode, data.Key1, data.Key2, data.Key3, data.Key4, data.Time1, data.Time2,
             data.Value1, data.Value2, data.Tag);
  };
  const uint64_t revision = DataFilters_.Revision();
  for (const auto& match : matches) {
    if (shutDown_) return;
    if (!match.Callback) continue;
    if (DataFilters_.Revision() != revision && !DataFilters_.IsSubscribed(match.Serial)) continue;
    call(reinterpret_cast<TDataCallback>(match.Callback), reinterpret_cast<void*>(match.UserData));
  }
  // The monitor sees every data record, after the filters, whether or not any filter matched.
  if (!shutDown_ && OnDataMonitor_) call(OnDataMonitor_, OnDataMonitorData_);
}

void TTCPClientSocket::DispatchServerInfo(const Variant& packet, bool valueEvents) {
  LastServerInfo_ = packet;
  // Sets the framing that later SendEventLocked calls use for events.
  ValueEvents_ = valueEvents;
  if (OnServerInfo_) OnServerInfo_(OnServerInfoData_, &LastServerInfo_);
}

}  // namespace eventlink
