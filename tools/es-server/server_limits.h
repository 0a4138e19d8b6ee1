#pragma once
// What one client may cost the server. Every client is a stranger: none may stop the server or
// take its memory, descriptors or processor time from the others.
#include <cstddef>
#include <cstdint>

#include "eventlink/wire/packet_extractor.h"

namespace esserver {

struct ServerLimits {
  // Undelivered output per client. Past it the client is dropped (it does not read); the bound
  // leaves room for two of the largest packets a client can send, so a reader that is merely
  // slow for a moment keeps its connection.
  size_t maxOutputBytes = 2 * eventlink::TEvPacketExtractor::kMaxPacketBytes;
  // Bytes held for packets still arriving, summed over all clients. The client whose bytes
  // would pass it is dropped. Four of the largest packets may be in flight at once.
  size_t maxUnfinishedBytes = 4 * eventlink::TEvPacketExtractor::kMaxPacketBytes;
  // Connected clients; more are accepted and closed at once. Kept well under the usual
  // descriptor limit of 1024 so that the server keeps descriptors for itself.
  size_t maxClients = 512;
  // How long the listening socket rests when accept runs out of descriptors or memory.
  uint32_t acceptBackoffMs = 250;
};

}  // namespace esserver
