#include "platform/seven_bit.h"

#include <array>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "word-wise coding assumes little-endian");

constexpr size_t kGroupBytes = 7;
constexpr uint64_t kSevenBytes = 0x00FFFFFFFFFFFFFFull;
constexpr uint64_t kLowBitsOfSeven = 0x0001010101010101ull;
constexpr uint64_t kHighBitsOfSeven = 0x0080808080808080ull;
constexpr uint64_t kDataBitsOfSeven = 0x007F7F7F7F7F7F7Full;

// Bit k*8 of the argument (the high bit of byte k, shifted down) goes to bit 62 - k of the
// product; no two partial products share a bit, so nothing carries into bits 56..62.
constexpr uint64_t kGatherHighBits = (1ull << 62) | (1ull << 53) | (1ull << 44) | (1ull << 35) |
                                     (1ull << 26) | (1ull << 17) | (1ull << 8);

// For every flag byte, the high bits it gives back to the seven data bytes of its group.
constexpr std::array<uint64_t, 128> MakeSpreadTable() {
  std::array<uint64_t, 128> table{};
  for (unsigned flags = 0; flags < 128; ++flags)
    for (unsigned k = 0; k < kGroupBytes; ++k)
      if (flags & (1u << (6 - k))) table[flags] |= 0x80ull << (8 * k);
  return table;
}
constexpr auto kSpreadHighBits = MakeSpreadTable();


#if defined(__x86_64__)
// Two groups a step with byte shuffles: each data byte takes its group's flag byte, keeps the
// flag bit that belongs to it as its high bit, and the fourteen bytes close up. Sixteen bytes
// are stored, so a whole group must follow to take the last two. Answers the input consumed.
[[gnu::target("ssse3")]] size_t DecodeFromFlagPairs(const uint8_t* bytes, size_t count, uint8_t*& out) {
  const __m128i flagOfByte = _mm_setr_epi8(7, 7, 7, 7, 7, 7, 7, 7, 15, 15, 15, 15, 15, 15, 15, 15);
  const __m128i bitOfByte = _mm_setr_epi8(0x40, 0x20, 0x10, 8, 4, 2, 1, 0, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0);
  const __m128i closeUp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, -1, -1);
  const __m128i dataBits = _mm_set1_epi8(0x7F);
  const __m128i highBit = _mm_set1_epi8(char(0x80));
  size_t start = 0;
  uint8_t* o = out;
  for (; start + 24 <= count; start += 16, o += 2 * kGroupBytes) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start));
    const __m128i flags = _mm_and_si128(_mm_shuffle_epi8(v, flagOfByte), bitOfByte);
    const __m128i high = _mm_andnot_si128(_mm_cmpeq_epi8(flags, _mm_setzero_si128()), highBit);
    const __m128i decoded = _mm_or_si128(_mm_and_si128(v, dataBits), high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(decoded, closeUp));
  }
  out = o;
  return start;
}

// Two groups a step: a byte shuffle opens a gap after each group's seven bytes, the bytes'
// high bits, weighted by the flag bit each belongs to, are summed per group (psadbw; the bits
// are distinct, so the sum is their union) and the sum moves into the gap; every byte then
// gets its high bit set. Sixteen input bytes are loaded for fourteen. Answers the input consumed.
[[gnu::target("ssse3")]] size_t EncodeGroupPairs(const uint8_t* bytes, size_t count, uint8_t*& out) {
  const __m128i openUp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13, -1);
  const __m128i flagBit = _mm_setr_epi8(0x40, 0x20, 0x10, 8, 4, 2, 1, 0, 0x40, 0x20, 0x10, 8, 4, 2, 1, 0);
  const __m128i highBit = _mm_set1_epi8(char(0x80));
  size_t start = 0;
  uint8_t* o = out;
  for (; start + 16 <= count; start += 2 * kGroupBytes, o += 16) {
    const __m128i groups =
        _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + start)), openUp);
    const __m128i weighted = _mm_and_si128(_mm_cmplt_epi8(groups, _mm_setzero_si128()), flagBit);
    const __m128i flags = _mm_slli_epi64(_mm_sad_epu8(weighted, _mm_setzero_si128()), 56);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(_mm_or_si128(groups, highBit), flags));
  }
  out = o;
  return start;
}

// Set when the program is loaded and read without a guard; false (the word steps) for a coding
// done by another file's static initialisation before then.
bool DetectByteShuffle() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}
const bool g_hasByteShuffle = DetectByteShuffle();
inline bool HasByteShuffle() { return g_hasByteShuffle; }

#endif

}  // namespace

namespace {

// With kSlack the last group's bytes and flag go out as one eight-byte store, which may write
// up to seven bytes past them.
template <bool kSlack>
void Encode(const uint8_t* bytes, size_t count, uint8_t* out) {
  size_t start = 0;
#if defined(__x86_64__)
  // Whole groups by the widest steps the processor has; the loops below finish.
  if (HasByteShuffle()) start = EncodeGroupPairs(bytes, count, out);
#endif
  // Whole groups; eight bytes are loaded (one too many, masked off) while they are there.
  for (; start + 8 <= count; start += kGroupBytes, out += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + start, 8);
    word &= kSevenBytes;
    const uint64_t highBits = (word >> 7) & kLowBitsOfSeven;
    // The flag byte lands in the top byte: the group's eight output bytes in one store.
    const uint64_t flag = 0x80 | (((highBits * kGatherHighBits) >> 56) & 0x7F);
    const uint64_t encoded = word | kHighBitsOfSeven | (flag << 56);
    std::memcpy(out, &encoded, 8);
  }
  if (start == count) return;
  // One group of 1..7 bytes is left (a whole one only when the input is seven bytes).
  const size_t n = count - start;
  if (count >= 8) {
    // The input's last eight bytes shifted down: the group's bytes, zeros above them.
    uint64_t word;
    std::memcpy(&word, bytes + count - 8, 8);
    word >>= 8 * (8 - n);
    const uint64_t flag = 0x80 | (((((word >> 7) & kLowBitsOfSeven) * kGatherHighBits) >> 56) & 0x7F);
    const uint64_t encoded = (word | (kHighBitsOfSeven & ((uint64_t(1) << (8 * n)) - 1))) | (flag << (8 * n));
    if constexpr (kSlack)
      std::memcpy(out, &encoded, 8);
    else
      for (size_t k = 0; k <= n; ++k) out[k] = static_cast<uint8_t>(encoded >> (8 * k));
    return;
  }
  unsigned flags = 0x80;
  for (size_t k = 0; k < n; ++k) {
    const uint8_t b = bytes[start + k];
    out[k] = b | 0x80;
    flags |= unsigned(b >> 7) << (6 - k);
  }
  out[n] = static_cast<uint8_t>(flags);
}

}  // namespace

void SevenBitEncode(const uint8_t* bytes, size_t count, uint8_t* out) { Encode<false>(bytes, count, out); }

void SevenBitEncodeWithSlack(const uint8_t* bytes, size_t count, uint8_t* out) { Encode<true>(bytes, count, out); }

void SevenBitDecode(const uint8_t* bytes, size_t count, uint8_t* out, SevenBitDecoding rule) {
  const bool fromFlag = rule == SevenBitDecoding::kFromFlag;
  size_t start = 0;
  // Each group is read whole before its bytes are written, and written no further on than it
  // was read, so `out` may be `bytes`.
  // While a whole group follows, its first output byte may be written early: each group
  // goes out as one eight-byte store (the eighth byte is rewritten by the next group, and it
  // lies at or before the flag byte just read, so decoding in place still holds).
  if (fromFlag) {
#if defined(__x86_64__)
    // Their stores reach no further than the loop's below.
    if (HasByteShuffle()) start = DecodeFromFlagPairs(bytes, count, out);
#endif
    for (; start + 16 <= count; start += 8, out += kGroupBytes) {
      uint64_t word;
      std::memcpy(&word, bytes + start, 8);
      const uint64_t decoded = (word & kDataBitsOfSeven) | kSpreadHighBits[(word >> 56) & 0x7F];
      std::memcpy(out, &decoded, 8);
    }
  }
  for (; start + 8 <= count; start += 8, out += kGroupBytes) {
    uint64_t word;
    std::memcpy(&word, bytes + start, 8);
    const uint64_t spread = kSpreadHighBits[bytes[start + 7] & 0x7F];
    const uint64_t decoded = fromFlag ? (word & kDataBitsOfSeven) | spread : word & (kDataBitsOfSeven | spread);
    std::memcpy(out, &decoded, kGroupBytes);
  }
  const size_t tail = count - start;
  if (tail > 1 && count >= 8) {
    // The input's last eight bytes shifted down: the group's bytes, its flag byte on top.
    // Bytes below it may already be output (in place); they are shifted out.
    uint64_t word;
    std::memcpy(&word, bytes + count - 8, 8);
    word >>= 8 * (8 - tail);
    const uint64_t spread = kSpreadHighBits[(word >> (8 * (tail - 1))) & 0x7F];
    const uint64_t decoded = fromFlag ? (word & kDataBitsOfSeven) | spread : word & (kDataBitsOfSeven | spread);
    for (size_t k = 0; k + 1 < tail; ++k) out[k] = static_cast<uint8_t>(decoded >> (8 * k));
  } else if (tail > 1) {
    const unsigned flags = bytes[start + tail - 1];
    for (size_t k = 0; k + 1 < tail; ++k) {
      const unsigned highBit = ((flags >> (6 - k)) & 1) << 7;
      const uint8_t b = bytes[start + k];
      out[k] = static_cast<uint8_t>(fromFlag ? (b & 0x7F) | highBit : b & (0x7F | highBit));
    }
  }
}

}  // namespace platform
