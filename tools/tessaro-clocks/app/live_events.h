#pragma once
// The monitor's subscription: the process's default event-server connection (or the server
// named), subscribed to every clock event; each arrival goes into the table, and into the
// recording file when one is given.
//
// Runs on the main thread; the caller serves libEventLink's queue (ESProcessMessages, or its
// descriptor ESMessageQueueHandle() in the program's own loop).
#include <cstdio>
#include <string>

#include "clock_table.h"

namespace clocks {

class TLiveEvents {
 public:
  // `server`: "" the installation's default connection, or "host[:port]"; `eventCode` 0: any.
  TLiveEvents(TClockTable& table, const std::string& server, int32_t eventCode, const std::string& recordPath);
  ~TLiveEvents();
  TLiveEvents(const TLiveEvents&) = delete;
  TLiveEvents& operator=(const TLiveEvents&) = delete;

  size_t Received() const { return received_; }

 private:
  static void OnEvent(void* self, int32_t evCode, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5,
                      const char* text, double time1, double time2);

  TClockTable& table_;
  int32_t eventCode_;
  FILE* record_ = nullptr;
  size_t received_ = 0;
};

}  // namespace clocks
