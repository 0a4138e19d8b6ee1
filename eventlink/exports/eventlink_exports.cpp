// The export table of libEventLink.so: every export finds its connection under the pool's lock
// (SendEventToES_Ex on the connection's own thread from its per-thread copy of the default),
// then works under that connection's lock.
#define EVENTLINK_BUILDING 1
#include "EventLink.h"

#include <cstring>
#include <mutex>
#include <string>

#include "eventlink/client/sockets_pool.h"
#include "eventlink/wire/event_records.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/variant.h"
#include "platform/message_queue.h"

using eventlink::ProcessPool;
using eventlink::TTCPClientSocket;

namespace {

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

// Runs `work` on the connection under its lock; `missing` when there is none (or it was just
// removed by another thread).
template <typename R, typename Work>
R OnConnection(std::shared_ptr<TTCPClientSocket> connection, R missing, Work&& work) {
  if (!connection) return missing;
  std::lock_guard lock(connection->Lock());
  if (connection->IsShutDown()) return missing;
  return work(*connection);
}

// OnConnection for the default connection; without a reference count when its lock is free.
template <typename R, typename Work>
R OnDefaultConnection(R missing, Work&& work) {
  if (TTCPClientSocket* connection = ProcessPool().TryLockDefaultConnection()) {
    std::lock_guard lock(connection->Lock(), std::adopt_lock);
    if (connection->IsShutDown()) return missing;
    return work(*connection);
  }
  return OnConnection<R>(ProcessPool().DefaultConnection(), missing, std::forward<Work>(work));
}

template <typename Work>
void OnDefault(Work&& work) {
  OnConnection<int>(ProcessPool().DefaultConnection(), 0, [&](TTCPClientSocket& c) {
    work(c);
    return 0;
  });
}

// No exception may cross into a C caller: every export runs its work through one of these and
// answers ES_FAILED (or nothing, for the void exports) instead.
template <typename R, typename Work>
R Guard(R failed, Work&& work) noexcept {
  try {
    return work();
  } catch (...) {
    return failed;
  }
}

template <typename Work>
void GuardVoid(Work&& work) noexcept {
  try {
    work();
  } catch (...) {
  }
}

// The pool exists from the moment the library is loaded, with the registry read.
[[maybe_unused]] __attribute__((constructor)) void LoadPool() { ProcessPool(); }

}  // namespace

extern "C" {

int32_t ConnectToES_Ex(const char* name) {
  return Guard<int32_t>(ES_FAILED, [&] {
    ProcessPool().Connect(Str(name), "");
    return 0;
  });
}

int32_t ConnectToES_Ex1(const char* name, const char* userName) {
  return Guard<int32_t>(ES_FAILED, [&] {
    ProcessPool().Connect(Str(name), Str(userName));
    return 0;
  });
}

int32_t ConnectToES_Multiple(const char* name, const char* userName, const char* serverAddress,
                             int32_t serverPort) {
  return Guard<int32_t>(ES_FAILED, [&] {
    ProcessPool().ConnectTo(Str(name), Str(userName), Str(serverAddress), serverPort);
    return 0;
  });
}

int32_t DisconnectFromES_Ex(void) {
  return Guard<int32_t>(ES_FAILED, [] {
    ProcessPool().Disconnect();
    return 0;
  });
}

int32_t DisconnectFromES_Multiple(const char* serverAddress) {
  return Guard<int32_t>(ES_FAILED, [&] {
    ProcessPool().DisconnectFrom(Str(serverAddress));
    return 0;
  });
}

int32_t SendEventToES_Ex(int32_t EvCode, int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, int32_t Key5,
                         const char* text, double Time1, double Time2) {
  // Filled here, from the arguments' registers: inside the lambdas the arguments would be read
  // back from where they were stored, two at a time, which stalls on the two single stores.
  // (Time3 is Time2, as the connection sends it.)
  eventlink::TEvRecord event{EvCode, Key1, Key2, Key3, Key4, Key5, Time1, Time2, Time2, {}};
  return Guard<int32_t>(ES_FAILED, [&] {
    return OnDefaultConnection<int32_t>(0, [&](TTCPClientSocket& c) {
      return c.SendEventLocked(event, text ? std::string_view(text) : std::string_view());
    });
  });
}

void SendDataToEs_Ex(int64_t DataCode, int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, double Time1,
                     double Time2, double Value1, double Value2) {
  GuardVoid([&] {
    OnDefault([&](TTCPClientSocket& c) {
      eventlink::TDataRecord data;
      data.DataCode = DataCode;
      data.Key1 = Key1;
      data.Key2 = Key2;
      data.Key3 = Key3;
      data.Key4 = Key4;
      data.Time1 = Time1;
      data.Time2 = Time2;
      data.Value1 = Value1;
      data.Value2 = Value2;
      c.SendData(data);
    });
  });
}

int32_t SendVariantToES(const ESVariant* value) {
  if (!value) return 0;
  return Guard<int32_t>(ES_FAILED, [&] {
    OnDefault([&](TTCPClientSocket& c) { c.QueueValue(*value); });
    return 0;
  });
}

void EvSubscribe(int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, int32_t Key5, int32_t group,
                 TEvCallback callback, void* userData) {
  GuardVoid([&] {
    OnDefault([&](TTCPClientSocket& c) { c.EvSubscribe({Key1, Key2, Key3, Key4, Key5}, group, callback, userData); });
  });
}

void EvSubscribe_Multiple(const char* serverAddress, int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4,
                          int32_t Key5, int32_t group, TEvCallback callback, void* userData) {
  GuardVoid([&] {
    OnConnection<int>(ProcessPool().ConnectionFor(Str(serverAddress)), 0, [&](TTCPClientSocket& c) {
      c.EvSubscribe({Key1, Key2, Key3, Key4, Key5}, group, callback, userData);
      return 0;
    });
  });
}

void EvSubscribeClear(void) {
  GuardVoid([] { OnDefault([](TTCPClientSocket& c) { c.EvSubscribeClear(); }); });
}

void EvSubscribeDelOne(int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, int32_t Key5, int32_t group) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.EvSubscribeDelOne({Key1, Key2, Key3, Key4, Key5}, group); }); });
}

void EvSubscribeDelGroup(int32_t group) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.EvSubscribeDelGroup(group); }); });
}

void DataSubscribe(int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, int32_t group, TDataCallback callback,
                   void* userData) {
  GuardVoid([&] {
    OnDefault([&](TTCPClientSocket& c) { c.DataSubscribe(Key1, Key2, Key3, Key4, group, callback, userData); });
  });
}

void DataSubscribeClear(void) {
  GuardVoid([] { OnDefault([](TTCPClientSocket& c) { c.DataSubscribeClear(); }); });
}

void DataSubscribeDelOne(int32_t Key1, int32_t Key2, int32_t Key3, int32_t Key4, int32_t group) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.DataSubscribeDelOne(Key1, Key2, Key3, Key4, group); }); });
}

void DataSubscribeDelGroup(int32_t group) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.DataSubscribeDelGroup(group); }); });
}

void DataMonitorSubscribe(TDataCallback callback, void* userData) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.DataMonitorSubscribe(callback, userData); }); });
}

void ServerInfoSubscribe(TServerInfoCallback callback, void* userData) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.ServerInfoSubscribe(callback, userData); }); });
}

void ESStateSubscribe(TStateCallback callback, bool flag) {
  GuardVoid([&] { OnDefault([&](TTCPClientSocket& c) { c.StateSubscribe(callback, flag); }); });
}

bool ESClientConnected(void) {
  return Guard<bool>(false, [] {
    return OnConnection<bool>(ProcessPool().DefaultConnection(), false,
                              [](TTCPClientSocket& c) { return c.IsConnected(); });
  });
}

void ESCExecute(const ESVariant* value) {
  GuardVoid([&] {
    const eventlink::Variant copy = value ? *value : eventlink::Variant();
    OnDefault([&](TTCPClientSocket& c) { c.QueueValue(eventlink::MakeExecutePacket(copy)); });
  });
}

int32_t ChangeESParams(const char* settings) {
  return Guard<int32_t>(ES_FAILED, [&] {
    return ProcessPool().Reconfigure(eventlink::TSettingsList::Parse(Str(settings)));
  });
}

int32_t ChangeESParams_Multiple(const char* /*serverAddress*/, const char* settings) {
  // The list's ServerIP (or the defaults') picks the connection, as callers have always relied on.
  return Guard<int32_t>(ES_FAILED, [&] {
    return ProcessPool().ReconfigureOther(eventlink::TSettingsList::Parse(Str(settings)));
  });
}

int32_t SendRemoteProtocolS50Command(int32_t command, const void* data, int32_t dataLength,
                                     TProtocolAnswerCallback callback, void* userData, const ESVariant* params,
                                     int32_t paramsHigh) {
  return Guard<int32_t>(ES_FAILED, [&]() -> int32_t {
    auto channel = ProcessPool().DefaultProtocol();
    if (!channel) return ES_FAILED;
    channel->SendCommand(static_cast<uint8_t>(command & 0xFF), data, dataLength, callback, userData, params,
                         params ? paramsHigh : -1);
    return 0;
  });
}

int32_t ESProcessMessages(int32_t timeoutMs) {
  return Guard<int32_t>(ES_FAILED, [&] { return platform::MessageQueue::ForCurrentThread().ProcessMessages(timeoutMs); });
}

int32_t ESMessageQueueHandle(void) {
  return Guard<int32_t>(ES_FAILED, [] { return platform::MessageQueue::ForCurrentThread().Fd(); });
}

}  // extern "C"
