#pragma once
// One client connection to an event server: keeps the socket connected, announces the client
// and replays its subscriptions after every connect, queues outgoing packets in a send buffer
// that survives disconnections, and dispatches received events, data and server information.
//
// Sockets and timers live on the message queue of the creating thread; every callback runs
// there. The lock is re-entrant so that callbacks may call the exports.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "EventLink.h"
#include "eventlink/client/async_socket.h"
#include "eventlink/client/connection_config.h"
#include "eventlink/client/daylight_span.h"
#include "eventlink/client/packet_sizes.h"
#include "eventlink/filters/data_filter_storage.h"
#include "eventlink/filters/ev_filters.h"
#include "eventlink/wire/dyn_array_stream.h"
#include "eventlink/wire/event_records.h"
#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/variant.h"
#include "platform/message_queue.h"

namespace eventlink {

inline constexpr uint32_t kConnectDelayMs = 100;
inline constexpr uint32_t kRefreshIntervalMs = 600000;
inline constexpr uint32_t kResendDelayMs = 100;
// The connection name's limit on the wire, in bytes of its Windows-1251 form.
inline constexpr size_t kConnectionNameMax = kShortStringMax;
// SendEvent's answers (the values SendEventToES_Ex documents).
inline constexpr int32_t kEventQueued = 0;
inline constexpr int32_t kEventBufferFull = 1;
inline constexpr int32_t kEventBadTime = 2;
// Events that follow each other this closely are gathered and handed to the kernel together.
inline constexpr std::chrono::microseconds kGatherWindow{1000};
// With bIKMEventMode, an event sent without Key3 whose Key2 lies in the reserved range
// 1001..2000 goes out with Key2 lowered by 1000, into 1..1000.
inline constexpr int32_t kIkmReservedKeyOffset = 1000;
inline constexpr int32_t kIkmReservedKeyLast = 2000;
// A burst goes to the kernel in pieces of about this size: each send into an idle reader's
// socket wakes the reader, which costs the sender more than the send itself on a loopback.
inline constexpr size_t kGatherBytes = 262144;
inline constexpr int kGatherClockEvery = 16;
// While the kernel refuses bytes and the send buffer is full, every this many events offer
// the buffer to the kernel again.
inline constexpr uint32_t kRetryBlockedEvery = 16;

class TTCPClientSocket : public std::enable_shared_from_this<TTCPClientSocket> {
 public:
  // Builds the connection on the calling thread's queue; the first attempt starts 100 ms later.
  static std::shared_ptr<TTCPClientSocket> Create(const TConnectionConfig& config);
  ~TTCPClientSocket();
  TTCPClientSocket(const TTCPClientSocket&) = delete;
  TTCPClientSocket& operator=(const TTCPClientSocket&) = delete;

  TConnectionLock& Lock() { return Lock_; }

  // Closes the socket and stops every timer; no callback runs afterwards. The object itself
  // may live on until a dispatch in progress has returned.
  void Shutdown();
  bool IsShutDown() const { return shutDown_; }
  // Whether one of this connection's handlers is running on the calling thread's stack.
  bool InDispatch() const { return dispatchDepth_ > 0; }
  platform::MessageQueue& Queue() { return *queue_; }

  bool IsConnected() const { return Socket_.IsConnected(); }
  int32_t PendingLength() const;

  void QueueValue(const Variant& value);
  void QueueRaw(std::string_view bytes);
  void Flush();
  // kEventQueued, kEventBufferFull, or kEventBadTime when a time stamp has no calendar form
  // (nothing is queued then, in either framing).
  int32_t SendEvent(TEvRecord event);
  // The same with `text` in place of event.Text, which is not read.
  int32_t SendEvent(TEvRecord& event, std::string_view text);
  // SendEvent for a caller that holds Lock() already (the exports do).
  int32_t SendEventLocked(TEvRecord& event, std::string_view text);
  void SendData(TDataRecord data);
  void Announce(bool first);

  // Subscriptions: change the store, then queue the packet.
  void EvSubscribe(const EvKeys& keys, int32_t group, TEvCallback callback, void* userData);
  void EvSubscribeDelOne(const EvKeys& keys, int32_t group);
  void EvSubscribeDelGroup(int32_t group);
  void EvSubscribeClear();
  void DataSubscribe(int32_t key1, int32_t key2, int32_t key3, int32_t key4, int32_t group,
                     TDataCallback callback, void* userData);
  void DataSubscribeDelOne(int32_t key1, int32_t key2, int32_t key3, int32_t key4, int32_t group);
  void DataSubscribeDelGroup(int32_t group);
  void DataSubscribeClear();

  void DataMonitorSubscribe(TDataCallback callback, void* userData);
  void ServerInfoSubscribe(TServerInfoCallback callback, void* userData);
  void StateSubscribe(TStateCallback callback, bool add);

  const Variant& LastServerInfo() const { return LastServerInfo_; }
  bool ValueEvents() const { return ValueEvents_; }
  const TFilterStorage& EvFilters() const { return EvFilters_; }
  const TDataFilterStorage& DataFilters() const { return DataFilters_; }

  // For the pool's rebuild.
  void DisableConnectTimer();
  void EnableConnectTimer();
  void CloseSocket();
  void DiscardSendBuffer();
  void ApplyConfig(const TConnectionConfig& config);
  const std::string& ConnectionName() const { return ConnectionName_; }
  const std::string& UserName() const { return UserName_; }
  const std::string& Host() const { return Socket_.Host(); }
  int32_t Port() const { return Socket_.Port(); }
  int32_t OBJChangeCode() const { return OBJChangeCode_; }
  bool IKMEventMode() const { return bIKMEventMode_; }

  // The 10-minute refresh, callable directly by tests.
  void OnRefreshTimer();
  // Whether the kernel refused bytes and the rest waits for the socket to take more.
  bool WaitingForSocket() const { return ResendTimerId_ != 0; }
  // Whether the kernel took only the first part of the front packet and the rest waits here.
  bool PacketPartlySent() const { return frontSent_ > 0; }
  // Binds the local end of later attempts (tests provoke a self-connect with it).
  void SetLocalPortForTests(uint16_t port) { Socket_.SetLocalPort(port); }

 private:
  explicit TTCPClientSocket(const TConnectionConfig& config);
  void Init();

  // Binds a member function as a queue handler: the handler keeps the object alive, locks it,
  // does nothing once it is shut down, and counts the dispatch depth. (Not an exception guard:
  // that is platform::GuardedCall.)
  template <typename F>
  auto BindHandler(F&& f);

  void OnConnectTimer();
  // Makes the connect timer that the queue could not make earlier (each send and the refresh
  // timer try); the attempt it starts keeps the reconnect cycle going.
  void RetryMissingConnectTimer();
  void OnConnect();
  void OnDisconnect();
  void OnReadable();
  void OnWritable();
  void OnResendTimer();
  void OnGatherFlush();
  // After an event: flush at once, or gather it with the events of the same burst.
  void FlushOrGather();
  // FlushOrGather's ways that call out (the clock, a flush, a post), kept apart so that its
  // way for an event gathered in a burst saves no registers.
  bool GatherWindowEnded();
  void FlushGatheredNow();
  void StartOrEndBurst();
  // Hands gathered bytes to the kernel as far as it takes them, without waiting or retrying.
  void PushGathered();
  // Flushes gathered bytes unless the peer has meanwhile closed: then they stay for the next
  // connection instead of going into a socket nobody reads.
  void FlushGathered();
  void PostStateNotification();
  void NotifyState();

  void AppendPacket(const Variant& value);
  void AppendRawPacket(std::string_view bytes);
  void ConsumeSent(size_t count);
  void CompactSendBuffer();
  bool UnderBufferLimit() const;
  // PendingLength without taking the lock (the caller holds it).
  size_t PendingBytes() const { return SendBuffer_.Length() - sendHead_ - frontSent_; }

  // The daylight period of a time stamp that has a calendar form (the senders refuse others).
  int32_t DaylightPeriodOf(platform::DateTime time1);

  void DispatchPacket(const Variant& packet);
  // `matches` is scratch space the caller keeps across events (a callback may pump the queue
  // and come back in here, so it is the caller's, not the connection's).
  void DispatchEvents(const std::vector<TEvRecord>& events, std::vector<TEvFilterEntry>& matches);
  void DispatchData(const TDataRecord& data);
  void DispatchServerInfo(const Variant& packet, bool valueEvents);

  // Members: a field of the family's connection class keeps its established name as written
  // (SendFails, Socket, bIKMEventMode, ...); every data member ends in "_".
  std::shared_ptr<platform::MessageQueue> queue_;
  mutable TConnectionLock Lock_;
  bool shutDown_ = false;
  int dispatchDepth_ = 0;

  int32_t SendFails_ = 0;
  bool Announced_ = false;
  bool statePending_ = false;
  platform::MessageQueue::TimerId ResendTimerId_ = 0;
  platform::MessageQueue::TimerId ConnectTimer_ = 0;
  bool connectWanted_ = false;  // an attempt is due, whether or not its timer could be made
  platform::MessageQueue::TimerId RefreshTimer_ = 0;
  bool gatherFlushPosted_ = false;
  int gatheredSinceClock_ = 0;
  uint32_t eventsWhileBlocked_ = 0;
  std::chrono::steady_clock::time_point lastFlush_{};

  int32_t OBJChangeCode_ = 0;
  bool bIKMEventMode_ = false;
  std::string ComputerName_;
  std::string ExeName_;
  std::string ConnectionName_;
  std::string UserName_;

  TAsyncSocket Socket_;
  // Whole packets from sendHead_ on; the first of them may be partly sent (frontSent_ bytes).
  TDynArrayStream SendBuffer_;
  size_t sendHead_ = 0;
  size_t frontSent_ = 0;
  TPacketSizes packetSizes_;

  TDaylightSpan daylightSpan_;
  TFilterStorage EvFilters_;
  TDataFilterStorage DataFilters_;
  TEvPacketExtractor Extractor_;

  TServerInfoCallback OnServerInfo_ = nullptr;
  void* OnServerInfoData_ = nullptr;
  TDataCallback OnDataMonitor_ = nullptr;
  void* OnDataMonitorData_ = nullptr;
  std::vector<TStateCallback> StateCallbacks_;
  Variant LastServerInfo_;
  bool ValueEvents_ = false;
};

}  // namespace eventlink
