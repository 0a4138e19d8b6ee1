#pragma once
// The server's packet log: one text or JSON line per received packet.
#include <cstdint>
#include <string>

#include "eventlink/wire/text_packet.h"
#include "eventlink/wire/variant.h"

namespace esserver {

enum class LogMode { None, Text, Json };

// One packet as the server received it, for the log, the packet hook and tests (the client
// side sorts its received packets into eventlink::ReceivedPacket).
struct LoggedPacket {
  int client = 0;
  bool text = false;                    // text framing
  eventlink::TEvTextRecord textRecord;  // text framing
  eventlink::Variant value;             // value framing
  std::string raw;                      // the bytes between the markers
  int32_t kind = -1;                    // value kind, or 1 hello / 5 event for text packets
};

// Renders a value as JSON (arrays as lists, dates as day counts, non-finite numbers as null).
std::string VariantToJson(const eventlink::Variant& value);
// The log line of one packet, newline included; empty for LogMode::None.
std::string FormatPacketLine(const LoggedPacket& packet, LogMode mode);

}  // namespace esserver
