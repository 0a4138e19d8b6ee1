#pragma once
// TClockEventSender: a time keeper's side of the clock events. It opens the process's default
// event-server connection through libEventLink's exports, hands each event over, and keeps
// count of what could not go out.
//
// Thread contract: create, use and destroy on one thread that serves its
// platform::MessageQueue (the program's main thread; a Qt program serves it from its event
// loop). The sender watches EventLink's queue descriptor on that queue, so the library's
// sockets and timers are served with everything else.
//
// Sending never waits on the network: SendEventToES_Ex only appends to the library's buffer
// and offers it to a non-blocking socket. A missing server, a full buffer or a refused event is
// counted, and written once per outage to the program's own log (a line when it begins, a line
// with its counts when the flow is back); nothing of it is ever fatal. Events sent while the
// first connection is still being made wait for it quietly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "clockevents/clock_event.h"
#include "platform/message_queue.h"

namespace clockevents {

// The time keeper's settings. EventCode 0 (the default) sends nothing.
struct TClockEventSettings {
  int32_t EventCode = 0;
  // "" the default connection of the installation's settings, or "host" or "host:port".
  std::string EventServer;
  bool Enabled() const { return EventCode != 0; }
};

// Events handed to the library while the server is away; more are dropped and counted, so a
// long outage cannot grow the buffer without end. A day of one event a minute is 1440.
inline constexpr int64_t kMaxHeldWhileDown = 2000;
// How often an outage looks whether the connection is back.
inline constexpr uint32_t kOutageCheckMs = 1000;
// The first connection gets this long before events waiting for it count as an outage that is
// written to the log (the library's first attempt starts 100 ms after the connect).
inline constexpr std::chrono::milliseconds kConnectGrace{2000};

struct TClockEventCounts {
  int64_t Sent = 0;     // handed over while connected
  int64_t Held = 0;     // handed over while the server was away (sent after the reconnect)
  int64_t Dropped = 0;  // not handed over: too many held in this outage
  int64_t Refused = 0;  // refused by the library (buffer full, bad time, failure)
  int64_t Outages = 0;
};

class TClockEventSender {
 public:
  using LogLine = std::function<void(const std::string&)>;

  // `connectionName`: the name the server shows for this client. Connects at once when the
  // settings are enabled; `log` receives the outage lines.
  TClockEventSender(TClockEventSettings settings, TClockSource source, std::string connectionName, LogLine log);
  ~TClockEventSender();
  TClockEventSender(const TClockEventSender&) = delete;
  TClockEventSender& operator=(const TClockEventSender&) = delete;

  bool Enabled() const { return settings_.Enabled(); }
  // Builds the event for this computer and hands it over. Never waits on the network.
  void Send(TClockOutcome outcome, double correctionMs, double timeSet, double timeBefore, const std::string& line);
  const TClockEventCounts& Counts() const { return counts_; }
  bool InOutage() const { return outage_; }
  const std::string& ComputerName() const { return computerName_; }

 private:
  // Called before the event that starts it is counted.
  void BeginOutage(const std::string& why, bool serverAway);
  void CheckOutage();
  void EndOutage();

  TClockEventSettings settings_;
  TClockSource source_;
  LogLine log_;
  std::string computerName_;
  bool queueAttached_ = false;
  platform::MessageQueue::TimerId outageTimer_ = 0;
  std::chrono::steady_clock::time_point started_;
  bool everConnected_ = false;
  bool outage_ = false;
  bool announced_ = false;   // the outage's first line is written (it ends with a second one)
  std::string why_;
  bool serverAway_ = false;  // the outage waits for the connection, not for a free buffer
  TClockEventCounts counts_;
  TClockEventCounts atOutageStart_;
};

// Serves libEventLink's queue from the calling thread's platform::MessageQueue: one watch of
// its descriptor per thread, however many users attach (a descriptor can be watched once).
// False when the watch cannot be made. Every successful attach is paired with a detach.
bool AttachEventLinkQueue();
void DetachEventLinkQueue();

// "host" or "host:port" as the library's settings lines ("ServerIP=..\nServerPort=..");
// "" when the text names no server.
std::string ServerSettingsLines(const std::string& eventServer);
// This computer's name as the clock events carry it.
std::string LocalComputerName();

}  // namespace clockevents
