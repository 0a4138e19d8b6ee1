/*
 * Frames a Variant as a value packet: the serialized Variant followed by a two-byte check,
 * seven-bit encoded between kValuePacketStart and kValuePacketEnd. It also decodes such a payload
 * back. Both directions work in a per-thread scratch stream that is cleared on each call.
 */
#include "eventlink/wire/value_packet.h"

#include <exception>

#include "eventlink/wire/variant_codec.h"
#include "wire/check_value.h"
#include "wire/seven_bit.h"

namespace eventlink {

namespace {
// Per thread rather than process-wide: connections live on several threads' queues.
TDynArrayStream& SerializeScratch() {
  thread_local TDynArrayStream scratch;
  return scratch;
}
TDynArrayStream& DecodeScratch() {
  thread_local TDynArrayStream scratch;
  return scratch;
}
}  // namespace

void AppendValuePacket(const Variant& value, TDynArrayStream& out) {
  TDynArrayStream& body = SerializeScratch();
  body.Clear();
  SerializeVariant(value, body);
  const uint16_t check = ValueCheck(body.Data(), body.Length());
  body.WriteWord(check);
  // Room for the encoded body plus the start and end bytes.
  out.Reserve(out.Position() + SevenBitEncodedLength(body.Length()) + 2);
  out.WriteByte(kValuePacketStart);
  SevenBitEncode(body.Data(), body.Length(), out);
  out.WriteByte(kValuePacketEnd);
}

TDynArrayStream BuildValuePacket(const Variant& value) {
  TDynArrayStream out;
  AppendValuePacket(value, out);
  return out;
}

Variant DecodeValuePayload(const uint8_t* payload, size_t count) {
  TDynArrayStream& body = DecodeScratch();
  body.Clear();
  try {
    SevenBitDecode(payload, count, body);
    const size_t length = body.Length();
    // Bodies under four bytes are refused. Like every other failure here, this returns an Empty
    // Variant, which a caller cannot tell apart from an encoded Empty.
    if (length < 4) return {};
    const uint16_t expected = ValueCheck(body.Data(), length - 2);
    // The carried check is read low byte first from the last two bytes.
    const uint16_t carried = uint16_t(body.Data()[length - 2] | (body.Data()[length - 1] << 8));
    if (expected != carried) return {};
    // Drop the check value so that a truncated value cannot read it as data.
    body.DeleteRange(static_cast<ptrdiff_t>(length - 2), 2);
    body.SetPosition(0);
    return DeserializeVariant(body);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace eventlink
