/*
 * Delivers clock events through libEventLink's default connection and keeps count of what was
 * sent, held, refused and dropped. When the settings are enabled, the constructor connects, passes
 * the server host and port to the library, and attaches this thread's message queue so the
 * library's sockets and timers get served. Send encodes each event and classifies the library's
 * answer. A refusal, or a send while disconnected, starts an outage: a timer calls CheckOutage,
 * and a single log line appears once the connection grace has passed. The outage ends with the
 * next connected send, or, if the server was away, when the connection returns. The queue
 * attachment is counted per thread, and the timer lives on the current thread's queue, so
 * construction, Send and destruction belong on one thread.
 */
#include "clockevents/clock_event_sender.h"

#include <unistd.h>

#include <chrono>

#include "EventLink.h"
#include "platform/clock.h"

namespace clockevents {

std::string ServerSettingsLines(const std::string& eventServer) {
  std::string host = eventServer, port;
  const size_t colon = eventServer.rfind(':');
  if (colon != std::string::npos) {
    host = eventServer.substr(0, colon);
    port = eventServer.substr(colon + 1);
  }
  while (!host.empty() && host.back() == ' ') host.pop_back();
  while (!host.empty() && host.front() == ' ') host.erase(host.begin());
  if (host.empty()) return {};
  std::string lines = "ServerIP=" + host + "\n";
  if (!port.empty()) lines += "ServerPort=" + port + "\n";
  return lines;
}

namespace {
// This is a per-thread reference count. The first attach installs the watch and the last detach
// removes it.
struct TQueueAttachment {
  platform::MessageQueue::WatchId Watch = 0;
  int Users = 0;
};
thread_local TQueueAttachment t_attachment;
}  // namespace

// On failure Users stays unchanged, so the caller must not detach. The sender records the result
// in queueAttached_ for this reason.
bool AttachEventLinkQueue() {
  if (t_attachment.Users == 0) {
    const int32_t fd = ESMessageQueueHandle();
    if (fd < 0) return false;
    t_attachment.Watch = platform::MessageQueue::ForCurrentThread().Watch(fd, platform::MessageQueue::kReadable,
                                                                          [](uint32_t) { ESProcessMessages(0); });
    if (t_attachment.Watch == 0) return false;
  }
  ++t_attachment.Users;
  return true;
}

void DetachEventLinkQueue() {
  // Extra detaches are ignored, and only the last user removes the watch.
  if (t_attachment.Users == 0 || --t_attachment.Users > 0) return;
  if (auto* queue = platform::MessageQueue::CurrentOrNull()) queue->Unwatch(t_attachment.Watch);
  t_attachment.Watch = 0;
}

std::string LocalComputerName() {
  char name[256] = {};
  // Leaving the final byte of the zeroed buffer untouched keeps the name terminated even if it is
  // truncated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return CanonicalComputerName(name);
}

TClockEventSender::TClockEventSender(TClockEventSettings settings, TClockSource source, std::string connectionName,
                                     LogLine log)
    : settings_(std::move(settings)), source_(source), log_(std::move(log)), computerName_(LocalComputerName()) {
  // When disabled, nothing connects, Send returns at once, and the destructor does not disconnect.
  if (!settings_.Enabled()) return;
  started_ = std::chrono::steady_clock::now();
  ConnectToES_Ex(connectionName.c_str());
  const std::string lines = ServerSettingsLines(settings_.EventServer);
  if (!lines.empty()) ChangeESParams(lines.c_str());
  // The library's sockets and timers are served from this thread's queue.
  queueAttached_ = AttachEventLinkQueue();
  if (!queueAttached_ && log_) log_("события часов: очередь клиента сервера событий не обслуживается");
}

// The outage timer is killed before the queue is detached.
TClockEventSender::~TClockEventSender() {
  if (auto* queue = platform::MessageQueue::CurrentOrNull())
    if (outageTimer_ != 0) queue->KillTimer(outageTimer_);
  if (queueAttached_) DetachEventLinkQueue();
  // Whatever is gathered still goes out on the disconnect.
  if (settings_.Enabled()) DisconnectFromES_Ex();
}

void TClockEventSender::Send(TClockOutcome outcome, double correctionMs, double timeSet, double timeBefore,
                             const std::string& line) {
  if (!settings_.Enabled()) return;
  TClockEvent event;
  event.Source = source_;
  event.Outcome = outcome;
  event.ComputerName = computerName_;
  event.CorrectionMs = CorrectionKeyMs(correctionMs);
  event.TimeSet = timeSet;
  event.TimeBefore = timeBefore;
  event.Line = line;
  const TEventFields f = EncodeClockEvent(event, settings_.EventCode);

  const bool connected = ESClientConnected();
  // Once a connection has been seen, later outages are announced at once with no grace.
  if (connected) everConnected_ = true;
  // While disconnected, once the events held since this outage began reach kMaxHeldWhileDown,
  // further events are counted as Dropped and never reach the library.
  if (!connected && outage_ && counts_.Held - atOutageStart_.Held >= kMaxHeldWhileDown) {
    ++counts_.Dropped;
    return;
  }
  const int32_t result =
      SendEventToES_Ex(f.EvCode, f.Key1, f.Key2, f.Key3, f.Key4, f.Key5, f.Text.c_str(), f.Time1, f.Time2);
  // Three answers are possible. If the library did not queue the event, it counts as Refused and
  // starts an outage. If it was queued while disconnected, it counts as Held and starts a
  // server-away outage. If it was queued while connected, it counts as Sent and ends any outage.
  if (result != ES_EVENT_QUEUED) {
    BeginOutage(result == ES_EVENT_BUFFER_FULL ? "буфер отправки полон" : "событие отвергнуто библиотекой", false);
    ++counts_.Refused;
  } else if (!connected) {
    BeginOutage("сервер событий недоступен, события ждут связи", true);
    ++counts_.Held;
  } else {
    ++counts_.Sent;
    if (outage_) EndOutage();
  }
}

void TClockEventSender::BeginOutage(const std::string& why, bool serverAway) {
  // serverAway_ is set even during an outage that is already running, so that a buffer-full outage
  // can later end when CheckOutage sees the connection.
  if (serverAway) serverAway_ = true;
  if (outage_) return;
  outage_ = true;
  ++counts_.Outages;
  // The snapshot is taken after Outages is incremented but before the current event is counted, so
  // EndOutage's differences include that event.
  atOutageStart_ = counts_;
  // The first connection takes a moment: events sent meanwhile wait for it without a word,
  // unless it does not come within the grace.
  announced_ = everConnected_ || std::chrono::steady_clock::now() - started_ >= kConnectGrace;
  why_ = why;
  if (announced_ && log_) log_("события часов не доставляются: " + why);
  auto& queue = platform::MessageQueue::ForCurrentThread();
  // An outage already in progress returned early above, so only one timer is armed per outage.
  outageTimer_ = queue.SetTimer(kOutageCheckMs, [this] { CheckOutage(); });
}

void TClockEventSender::CheckOutage() {
  if (!outage_) return;
  const bool connected = ESClientConnected();
  if (connected) everConnected_ = true;
  // A full buffer ends with the next event that goes out, not with the connection.
  if (serverAway_ && connected) {
    EndOutage();
  } else if (!announced_ && std::chrono::steady_clock::now() - started_ >= kConnectGrace) {
    announced_ = true;
    if (log_) log_("события часов не доставляются: " + why_);
  }
}

void TClockEventSender::EndOutage() {
  outage_ = false;
  serverAway_ = false;
  if (outageTimer_ != 0) platform::MessageQueue::ForCurrentThread().KillTimer(outageTimer_);
  outageTimer_ = 0;
  // The counts are logged only if the outage was announced. For example, three held events give
  // "отложено 3".
  if (announced_ && log_)
    log_("события часов снова доставляются; за перерыв отложено " +
         std::to_string(counts_.Held - atOutageStart_.Held) + ", потеряно " +
         std::to_string(counts_.Dropped - atOutageStart_.Dropped) + ", отвергнуто " +
         std::to_string(counts_.Refused - atOutageStart_.Refused));
}

}  // namespace clockevents
