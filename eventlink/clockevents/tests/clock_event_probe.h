#pragma once
// For tests: a reference event server on a thread of the test process, and a second
// connection that subscribes to the clock events and keeps what it receives, decoded.
// The calling thread's queue serves libEventLink (test_support::PumpUntil does).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EventLink.h"
#include "clockevents/clock_event.h"
#include "clockevents/clock_event_sender.h"
#include "es_server_thread.h"
#include "platform/message_queue.h"
#include "test_support/pump.h"

namespace clockevents_test {

inline constexpr int32_t kTestEventCode = 7301;
// The subscriber's connection address: another entry than the sender's "127.0.0.1".
inline constexpr const char* kProbeAddress = "localhost";

struct TReceived {
  clockevents::TEventFields Fields;
  clockevents::TClockEvent Event;
};

class TClockEventProbe {
 public:
  TClockEventProbe() {
    esserver::ServerOptions options;
    options.port = 0;
    options.protocolPort = -1;
    options.noticeStream = nullptr;
    server_ = std::make_unique<esserver::TEsServerThread>(options);
    std::string error;
    started_ = server_->Start(error);
    EXPECT_TRUE(started_) << error;
    port_ = server_->Port();
    EXPECT_TRUE(clockevents::AttachEventLinkQueue());
  }
  ~TClockEventProbe() {
    DisconnectFromES_Multiple(kProbeAddress);
    clockevents::DetachEventLinkQueue();
    server_.reset();
  }

  // "127.0.0.1:<port>": the EventServer setting of the sender under test.
  std::string ServerSetting() const { return "127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  esserver::TEsServerThread& Server() { return *server_; }

  // Subscribes to every clock event and waits until the server has the subscription.
  bool Subscribe() {
    ConnectToES_Multiple("clock-probe", "", kProbeAddress, port_);
    EvSubscribe_Multiple(kProbeAddress, clockevents::kClockEventTag, -1, -1, -1, -1, 1, &TClockEventProbe::OnEvent,
                         this);
    // hello, identity, monitor state, clear, the subscription, data clear
    return test_support::PumpUntil([&] { return server_->Stats().packets >= 6; }, 5000);
  }
  // Waits until at least `count` events have come.
  bool WaitFor(size_t count, int timeoutMs = 5000) {
    return test_support::PumpUntil([&] { return received.size() >= count; }, timeoutMs);
  }

  std::vector<TReceived> received;
  int rejected = 0;

 private:
  static void OnEvent(void* self, int32_t evCode, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5,
                      const char* text, double time1, double time2) {
    auto* probe = static_cast<TClockEventProbe*>(self);
    clockevents::TEventFields f{evCode, k1, k2, k3, k4, k5, text ? text : "", time1, time2};
    const auto decoded = clockevents::DecodeClockEvent(f, kTestEventCode);
    if (decoded.Event) {
      probe->received.push_back({f, *decoded.Event});
    } else {
      ++probe->rejected;
    }
  }

  std::unique_ptr<esserver::TEsServerThread> server_;
  bool started_ = false;
  int port_ = 0;
};

}  // namespace clockevents_test
