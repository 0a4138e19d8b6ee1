#pragma once
// The seven-bit transfer encoding of the family's framed packets (the event-server wire, the
// remote-protocol frames and TesTools' packets). The bytes are cut into groups of seven; each
// byte goes out with its high bit set, and a flag byte follows each group: 0x80 plus the
// group's original high bits, the first byte's in bit 6 down to the seventh's in bit 0 (a
// shorter last group leaves its low flag bits 0). Every encoded byte thus has its high bit set,
// so the frame markers 0x02 and 0x03 can never occur inside a frame.
#include <cstddef>
#include <cstdint>

namespace platform {

// n bytes become n + ceil(n / 7).
constexpr size_t SevenBitEncodedLength(size_t count) { return count + (count + 6) / 7; }

// Bytes that `count` encoded bytes decode to; a last group of a single byte carries nothing.
constexpr size_t SevenBitDecodedLength(size_t count) {
  const size_t tail = count % 8;
  return count / 8 * 7 + (tail > 1 ? tail - 1 : 0);
}

// Writes SevenBitEncodedLength(count) bytes to `out`, which must not overlap `bytes`.
void SevenBitEncode(const uint8_t* bytes, size_t count, uint8_t* out);
// The same, for a caller with room for seven bytes more after them: the last group may go out
// as one eight-byte store, and what it writes past the encoded bytes is left unspecified.
void SevenBitEncodeWithSlack(const uint8_t* bytes, size_t count, uint8_t* out);

// How a decoded byte gets its high bit. Both agree on every well-formed encoding; they differ
// only for a data byte that arrives with its high bit clear.
enum class SevenBitDecoding {
  kFromFlag,   // bit 7 is the flag bit (the event-server wire and the remote protocol)
  kClearOnly,  // a clear flag bit clears bit 7, a set one leaves the byte as it came (TesTools)
};

// Writes SevenBitDecodedLength(count) bytes to `out`, which may be `bytes` itself: decoding
// only ever moves bytes towards the front.
void SevenBitDecode(const uint8_t* bytes, size_t count, uint8_t* out,
                    SevenBitDecoding rule = SevenBitDecoding::kFromFlag);

}  // namespace platform
