#pragma once
// The seven-bit transfer encoding (platform/seven_bit.h) into and out of the wire's byte
// streams: every encoded byte has its high bit set, so the packet markers 0x02 and 0x03 can
// never occur inside a packet.
#include <cstddef>
#include <cstdint>

#include "eventlink/wire/dyn_array_stream.h"
#include "platform/seven_bit.h"

namespace eventlink {

using platform::SevenBitEncodedLength;

// Appends the encoding of `count` bytes: n bytes become n + ceil(n / 7).
inline void SevenBitEncode(const uint8_t* bytes, size_t count, TMemoryStreamEx& out) {
  platform::SevenBitEncode(bytes, count, out.WriteSpace(SevenBitEncodedLength(count)));
}

// Appends the decoded bytes; a trailing group of a single byte carries nothing.
inline void SevenBitDecode(const uint8_t* bytes, size_t count, TMemoryStreamEx& out) {
  platform::SevenBitDecode(bytes, count, out.WriteSpace(platform::SevenBitDecodedLength(count)));
}

}  // namespace eventlink
