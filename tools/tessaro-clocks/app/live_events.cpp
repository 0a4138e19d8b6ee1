/*
 * Connects to the event server once, on construction, and routes every clock event to OnEvent
 * until destruction disconnects. OnEvent stamps each event with the monitor's own arrival time and
 * hands it to the table. Only events the table accepts are counted in Received and appended to the
 * recording file, so the recording replays to the same table.
 */
#include "live_events.h"

#include "EventLink.h"
#include "clockevents/clock_event_sender.h"
#include "event_recording.h"
#include "platform/clock.h"

namespace clocks {

namespace {
constexpr int32_t kGroup = 1;
}

TLiveEvents::TLiveEvents(TClockTable& table, const std::string& server, int32_t eventCode,
                         const std::string& recordPath)
    : table_(table), eventCode_(eventCode) {
  // Opened for appending, so a second run extends the same recording. If the open fails, record_
  // stays null and events are simply not recorded.
  if (!recordPath.empty()) record_ = std::fopen(recordPath.c_str(), "a");
  ConnectToES_Ex("tessaro-clocks");
  const std::string lines = clockevents::ServerSettingsLines(server);
  // An empty settings text leaves the connection on the process's defaults.
  if (!lines.empty()) ChangeESParams(lines.c_str());
  EvSubscribe(clockevents::kClockEventTag, -1, -1, -1, -1, kGroup, &TLiveEvents::OnEvent, this);
}

TLiveEvents::~TLiveEvents() {
  DisconnectFromES_Ex();
  if (record_) std::fclose(record_);
}

void TLiveEvents::OnEvent(void* self, int32_t evCode, int32_t k1, int32_t k2, int32_t k3, int32_t k4, int32_t k5,
                          const char* text, double time1, double time2) {
  auto* live = static_cast<TLiveEvents*>(self);
  TRecordedEvent r;
  r.Arrival = platform::Now();
  r.Fields = {evCode, k1, k2, k3, k4, k5, text ? text : "", time1, time2};
  // A rejected event is neither counted nor written, so the file holds only what the table took.
  if (!live->table_.AddRaw(r.Fields, r.Arrival, live->eventCode_)) return;
  ++live->received_;
  if (live->record_) {
    std::fputs((FormatRecordedLine(r) + "\n").c_str(), live->record_);
    // Flushed per line, so the file is complete up to the last event even if the monitor is
    // killed.
    std::fflush(live->record_);
  }
}

}  // namespace clocks
