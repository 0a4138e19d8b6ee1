/*
 * Turns a received packet into one log line, either plain text or a JSON object, using a small
 * recursive JSON writer for values. FormatPacketLine writes the fields of the packet's framing.
 * Value packets go through VariantToJson, which walks the value with RenderJson. RenderJson
 * escapes strings with JsonString and turns non-finite numbers into null with JsonNumber. Each
 * call builds its own stream and shares no state with other calls.
 */
#include "packet_log.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace esserver {

using eventlink::Variant;

namespace {

// Escapes only the quote, the backslash and control bytes below 0x20. Bytes at 0x80 and above are
// copied unchanged, so a non-UTF-8 string keeps its raw bytes inside the quotes.
void JsonString(std::ostringstream& out, const std::string& text) {
  out << '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out << '\\' << c;
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out << buf;
    } else out << c;
  }
  out << '"';
}

// JSON has no NaN or infinity; a client may send either.
void JsonNumber(std::ostringstream& out, double v) {
  if (!std::isfinite(v)) {
    out << "null";
    return;
  }
  char buf[40];
  // %.10g keeps ten significant digits and switches to exponent form for large magnitudes: 1.5
  // prints as 1.5 and 1e300 as 1e+300.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  out << buf;
}

void RenderJson(std::ostringstream& out, const Variant& v) {
  using eventlink::VarType;
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null: out << "null"; return;
    case VarType::Boolean: out << (v.AsBoolean() ? "true" : "false"); return;
    case VarType::Array: {
      // The elements themselves, not the bounds: bounds from the wire may sit at the ends of
      // the 32-bit range.
      out << '[';
      bool first = true;
      for (const Variant& item : v.ArrayData().items) {
        if (!first) out << ',';
        first = false;
        RenderJson(out, item);
      }
      out << ']';
      return;
    }
    case VarType::OleStr:
    case VarType::String: JsonString(out, v.RawString()); return;
    case VarType::Double:
    case VarType::Single:
    case VarType::Date: JsonNumber(out, v.AsDouble()); return;
    // Every remaining type is tried as a 64-bit integer. A conversion that throws writes null, so
    // the rest of the line is still written.
    default:
      try {
        out << v.AsInt64();
      } catch (const std::exception&) {
        out << "null";
      }
  }
}

}  // namespace

std::string VariantToJson(const Variant& value) {
  std::ostringstream out;
  RenderJson(out, value);
  return out.str();
}

std::string FormatPacketLine(const LoggedPacket& packet, LogMode mode) {
  if (mode == LogMode::None) return {};
  std::ostringstream line;
  if (mode == LogMode::Json) {
    // Client, framing, kind and byte count come first for both framings. Kind is whatever the
    // caller stored, -1 by default.
    line << "{\"client\":" << packet.client << ",\"framing\":\"" << (packet.text ? "text" : "value")
         << "\",\"kind\":" << packet.kind << ",\"bytes\":" << packet.raw.size();
    if (packet.text) {
      const auto& r = packet.textRecord;
      line << ",\"record\":{\"RecordKind\":" << r.RecordKind << ",\"EvCode\":" << r.EvCode << ",\"Keys\":[" << r.Key1
           << ',' << r.Key2 << ',' << r.Key3 << ',' << r.Key4 << ',' << r.Key5 << "],\"Time1\":";
      JsonNumber(line, r.Time1);
      line << ",\"Time2\":";
      JsonNumber(line, r.Time2);
      line << ",\"Text\":";
      JsonString(line, r.Text);
      line << '}';
    } else {
      line << ",\"value\":" << VariantToJson(packet.value);
    }
    line << '}';
  } else {
    // The plain form shows only EvCode, Key1 and the text of a text record, with the text written
    // exactly as received. Value packets still appear as JSON.
    line << "client " << packet.client << ' ' << (packet.text ? "text" : "value") << " kind " << packet.kind << ' ';
    if (packet.text)
      line << "EvCode=" << packet.textRecord.EvCode << " Key1=" << packet.textRecord.Key1 << " text=\""
           << packet.textRecord.Text << '"';
    else
      line << VariantToJson(packet.value);
  }
  line << '\n';
  return line.str();
}

}  // namespace esserver
