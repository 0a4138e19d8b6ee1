#pragma once
// The server's state for one connected client (private to the server's sources).
#include <string>

#include "es_server.h"
#include "eventlink/filters/data_filter_storage.h"
#include "eventlink/filters/ev_filters.h"
#include "eventlink/wire/packet_extractor.h"

namespace esserver {

// A client's buffers shrink back once empty when they grew past this: one large packet, in or
// out, must not cost its client that much memory for as long as it stays connected.
inline constexpr size_t kKeptBufferBytes = 256 * 1024;

struct TEsServer::Client {
  int id = 0;
  int fd = -1;
  platform::MessageQueue::WatchId watch = 0;
  eventlink::TEvPacketExtractor extractor;
  size_t unfinished = 0;  // bytes the extractor holds for packets still arriving
  eventlink::TFilterStorage evFilters;
  eventlink::TDataFilterStorage dataFilters;
  bool monitor = false;
  bool dropped = false;  // closing: gets nothing more, closed once the packet in hand is done
  std::string name;
  eventlink::TDynArrayStream out;
  size_t outHead = 0;
  bool wantWrite = false;
  bool flushPending = false;  // listed in pendingFlush_

  size_t Undelivered() const { return out.Length() - outHead; }
};

struct TEsServer::EchoPeer {
  int fd = -1;
  platform::MessageQueue::WatchId watch = 0;
};

}  // namespace esserver
