#pragma once
// Tavor's clock events: the link's clock reports sent to the event server when the registry
// value EventCode (beside the settings, HKEY_LOCAL_MACHINE\Software\Korvex\Tavor\) is not 0;
// EventServer names the server ("" the installation's default connection, "host[:port]").
// The administrator sets both (tessaro-reg); the program never writes them.
//
// Runs on the main thread, which serves its platform::MessageQueue.
#include <functional>
#include <memory>
#include <string>

#include "clockevents/clock_event_sender.h"
#include "tavor/tavor.h"

namespace tavor {

// The two registry values; missing or unreadable: off.
clockevents::TClockEventSettings LoadEventSettings();

class TTavorClockEvents {
 public:
  // Listens to `link` until destroyed; `log` writes a line to the program's log.
  TTavorClockEvents(TTavor& link, clockevents::TClockEventSettings settings,
                    std::function<void(const std::string&)> log);
  ~TTavorClockEvents();
  TTavorClockEvents(const TTavorClockEvents&) = delete;
  TTavorClockEvents& operator=(const TTavorClockEvents&) = delete;

  const clockevents::TClockEventSender& Sender() const { return sender_; }

 private:
  void OnReport(const TClockReport& report);

  TTavor& link_;
  clockevents::TClockEventSender sender_;
  // The device answers every exchange; only an answer after a lost one is an event.
  bool deviceLost_ = false;
};

}  // namespace tavor
