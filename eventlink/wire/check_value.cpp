#include "wire/check_value.h"

#include <array>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace eventlink {

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
    table[i] = static_cast<uint16_t>(r);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

// kSlices[k][i]: the CRC of byte i followed by k zero bytes, for sixteen bytes per step.
constexpr size_t kSliceCount = 16;
constexpr std::array<std::array<uint16_t, 256>, kSliceCount> MakeSlices() {
  std::array<std::array<uint16_t, 256>, kSliceCount> slices{};
  slices[0] = MakeTable();
  for (size_t k = 1; k < kSliceCount; ++k)
    for (int i = 0; i < 256; ++i) {
      const uint16_t prev = slices[k - 1][i];
      slices[k][i] = static_cast<uint16_t>((prev << 8) ^ slices[0][prev >> 8]);
    }
  return slices;
}

constexpr auto kSlices = MakeSlices();

// Not inlined into Crc16XmodemUpdate, whose other paths then go straight on to their function
// without saving and restoring the table loop's registers.
[[gnu::noinline]] uint16_t Crc16XmodemTable(uint16_t crc, const uint8_t* bytes, size_t count) {
  uint16_t r = crc;
  size_t i = 0;
  // Sixteen table look-ups per step are independent of each other; only the register chains.
  for (; i + 16 <= count; i += 16) {
    const uint8_t* b = bytes + i;
    r = static_cast<uint16_t>(
        kSlices[15][b[0] ^ (r >> 8)] ^ kSlices[14][b[1] ^ (r & 0xFF)] ^ kSlices[13][b[2]] ^
        kSlices[12][b[3]] ^ kSlices[11][b[4]] ^ kSlices[10][b[5]] ^ kSlices[9][b[6]] ^ kSlices[8][b[7]] ^
        kSlices[7][b[8]] ^ kSlices[6][b[9]] ^ kSlices[5][b[10]] ^ kSlices[4][b[11]] ^ kSlices[3][b[12]] ^
        kSlices[2][b[13]] ^ kSlices[1][b[14]] ^ kSlices[0][b[15]]);
  }
  for (; i + 8 <= count; i += 8) {
    const uint8_t* b = bytes + i;
    r = static_cast<uint16_t>(kSlices[7][b[0] ^ (r >> 8)] ^ kSlices[6][b[1] ^ (r & 0xFF)] ^
                              kSlices[5][b[2]] ^ kSlices[4][b[3]] ^ kSlices[3][b[4]] ^
                              kSlices[2][b[5]] ^ kSlices[1][b[6]] ^ kSlices[0][b[7]]);
  }
  for (; i < count; ++i) r = static_cast<uint16_t>((r << 8) ^ kTable[((r >> 8) ^ bytes[i]) & 0xFF]);
  return r;
}

#if defined(__x86_64__)
// x^n mod the polynomial (x^16 + x^12 + x^5 + 1).
constexpr uint64_t PowerOfXMod(int n) {
  uint32_t r = 1;
  for (int k = 0; k < n; ++k) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// x^80 divided by the polynomial, the remainder dropped: x^64 plus the 64 bits returned.
constexpr uint64_t DivideXPower80() {
  unsigned __int128 rest = static_cast<unsigned __int128>(1) << 80;
  uint64_t quotient = 0;
  for (int degree = 80; degree >= 16; --degree) {
    if (((rest >> degree) & 1) == 0) continue;
    if (degree - 16 < 64) quotient |= uint64_t(1) << (degree - 16);
    rest ^= static_cast<unsigned __int128>(0x11021) << (degree - 16);
  }
  return quotient;
}
constexpr uint64_t kBarrettQuotient = DivideXPower80();

struct TailFactors {
  uint64_t high, low;
};
// For 1..15 bytes left after the last whole step.
constexpr std::array<TailFactors, 16> MakeTailFactors() {
  std::array<TailFactors, 16> table{};
  for (int rest = 1; rest < 16; ++rest) table[rest] = {PowerOfXMod(64 + 8 * rest), PowerOfXMod(8 * rest)};
  return table;
}
constexpr auto kTailFactors = MakeTailFactors();

// The remainder modulo the polynomial of a value below x^80, by Barrett's method (exact over
// GF(2), which has no carries): the quotient is the value's top 64 bits times x^80 / P, shifted
// down by 64; the remainder's 16 bits are the value's less the quotient times P's low terms.
[[gnu::target("pclmul,ssse3")]] inline uint16_t Reduce80(__m128i v) {
  const __m128i top = _mm_srli_si128(v, 2);  // bits 16..79, nothing above
  const __m128i product = _mm_clmulepi64_si128(top, _mm_cvtsi64_si128(static_cast<int64_t>(kBarrettQuotient)), 0x00);
  const __m128i quotient = _mm_xor_si128(_mm_srli_si128(product, 8), top);  // the x^64 of x^80 / P
  const __m128i r = _mm_xor_si128(v, _mm_clmulepi64_si128(quotient, _mm_cvtsi64_si128(0x1021), 0x00));
  return static_cast<uint16_t>(_mm_cvtsi128_si32(r));
}

// Up to this many whole sixteen-byte blocks, every block is multiplied at once by its own
// distance from the end (see Crc16XmodemSpread).
constexpr size_t kSpreadBlocks = 32;

// For a block with 16 j bytes after it: x^(128 j + 16) and x^(128 j + 80) mod P, the factors of
// its low and high half (the block's place, times the check's x^16), as one register loads them.
struct alignas(16) BlockFactors {
  uint64_t low, high;
};
constexpr std::array<BlockFactors, kSpreadBlocks + 1> MakeDistanceFactors() {
  std::array<BlockFactors, kSpreadBlocks + 1> table{};
  for (size_t j = 0; j <= kSpreadBlocks; ++j)
    table[j] = {PowerOfXMod(static_cast<int>(128 * j + 16)), PowerOfXMod(static_cast<int>(128 * j + 80))};
  return table;
}
constexpr auto kDistanceFactors = MakeDistanceFactors();

// For r = 1..15: the byte shuffle that takes the message's first r bytes, first byte highest,
// into the low end of a register (the block that ends r bytes in); the other bytes zero.
constexpr std::array<std::array<uint8_t, 16>, 16> MakeLeadShuffles() {
  std::array<std::array<uint8_t, 16>, 16> table{};
  for (size_t r = 0; r < 16; ++r)
    for (size_t q = 0; q < 16; ++q) table[r][q] = q < r ? static_cast<uint8_t>(r - 1 - q) : 0x80;
  return table;
}
constexpr auto kLeadShuffles = MakeLeadShuffles();

[[gnu::target("pclmul,ssse3")]] inline __m128i MultiplyByPlace(__m128i block, const BlockFactors* factors) {
  const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(factors));
  return _mm_xor_si128(_mm_clmulepi64_si128(block, f, 0x11), _mm_clmulepi64_si128(block, f, 0x00));
}

// The message cut into sixteen-byte blocks from its end (a shorter first block takes what is
// left), each block multiplied by x^16 times x to the bits after it, modulo P, all at once: the
// products are independent, so the only chain is their sum and one reduction, where folding
// would chain a multiplication per block. The starting register value enters as the first two
// bytes XORed with it. For 16 to 16 * kSpreadBlocks + 15 bytes.
[[gnu::target("pclmul,ssse3")]] uint16_t Crc16XmodemSpread(uint16_t crc, const uint8_t* bytes, size_t count) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const size_t lead = count % 16;
  const BlockFactors* factors = kDistanceFactors.data() + count / 16;
  // The register value, first byte first, as it lies over the message's first two bytes.
  const uint32_t start = uint32_t(crc >> 8) | (uint32_t(crc & 0xFF) << 8);
  __m128i sum = _mm_setzero_si128();
  if (lead > 0) {
    const __m128i first = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)),
                                        _mm_cvtsi32_si128(static_cast<int>(start)));
    sum = MultiplyByPlace(
        _mm_shuffle_epi8(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLeadShuffles[lead].data()))),
        factors);
  }
  // The first whole block takes what of the register value the lead did not (none from two bytes on).
  const uint8_t* p = bytes + lead;
  const uint32_t carried = lead < 2 ? start >> (8 * lead) : 0;
  const __m128i firstWhole = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                           _mm_cvtsi32_si128(static_cast<int>(carried)));
  __m128i other = MultiplyByPlace(_mm_shuffle_epi8(firstWhole, reverse), --factors);
  // Two sums, so that no addition waits for the one before.
  for (p += 16; p + 32 <= bytes + count; p += 32, factors -= 2) {
    sum = _mm_xor_si128(sum, MultiplyByPlace(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse),
                                             factors - 1));
    other = _mm_xor_si128(
        other, MultiplyByPlace(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), reverse),
                               factors - 2));
  }
  if (p < bytes + count)
    sum = _mm_xor_si128(sum, MultiplyByPlace(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse),
                                             factors - 1));
  return Reduce80(_mm_xor_si128(sum, other));
}

// Folding with carry-less multiplication: a 128-bit register, its first byte the highest
// coefficient, stays congruent to the bytes read so far. Moving it on by the next sixteen bytes
// multiplies its high half by x^192 and its low half by x^128, each replaced by its remainder.
// The CRC of the register's sixteen bytes followed by the rest equals the CRC of the whole,
// since a CRC without initial value sees a prefix only through its remainder. The starting
// register value enters as the first two bytes XORed with it.
[[gnu::target("pclmul,ssse3")]] uint16_t Crc16XmodemFolded(uint16_t crc, const uint8_t* bytes, size_t count) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i factors = _mm_set_epi64x(static_cast<int64_t>(PowerOfXMod(192)), static_cast<int64_t>(PowerOfXMod(128)));
  __m128i x = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reverse);
  x = _mm_xor_si128(x, _mm_set_epi64x(static_cast<int64_t>(uint64_t(crc) << 48), 0));
  size_t i = 16;
  // Two registers a step, thirty-two bytes apart, so that each multiplication waits for the
  // other register's less: moving on by thirty-two bytes multiplies the halves by x^320 and
  // x^256. The first then moves on by sixteen bytes into the second.
  if (count >= 64) {
    const __m128i farFactors =
        _mm_set_epi64x(static_cast<int64_t>(PowerOfXMod(320)), static_cast<int64_t>(PowerOfXMod(256)));
    __m128i y = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16)), reverse);
    for (i = 32; i + 32 <= count; i += 32) {
      const __m128i nextX = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), reverse);
      const __m128i nextY = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16)), reverse);
      x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, farFactors, 0x11), _mm_clmulepi64_si128(x, farFactors, 0x00)),
                        nextX);
      y = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(y, farFactors, 0x11), _mm_clmulepi64_si128(y, farFactors, 0x00)),
                        nextY);
    }
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, factors, 0x11), _mm_clmulepi64_si128(x, factors, 0x00)), y);
  }
  for (; i + 16 <= count; i += 16) {
    const __m128i next = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), reverse);
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, factors, 0x11), _mm_clmulepi64_si128(x, factors, 0x00)),
                      next);
  }
  if (const size_t rest = count - i; rest > 0) {
    // The last bytes join the register too: it moves on by `rest` bytes (its two halves
    // multiplied by x^(64 + 8 rest) and x^(8 rest), each replaced by its remainder) and takes
    // them in its low end, read as the tail of the message's last sixteen bytes.
    static constexpr uint8_t kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i shift = _mm_set_epi64x(static_cast<int64_t>(kTailFactors[rest].high),
                                         static_cast<int64_t>(kTailFactors[rest].low));
    const __m128i last = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + count - 16)), reverse);
    const __m128i tail = _mm_and_si128(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeep + 16 - rest)));
    x = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, shift, 0x11), _mm_clmulepi64_si128(x, shift, 0x00)), tail);
  }
  // The check is the register times x^16, modulo the polynomial: the high half moves down as
  // its product with x^80 mod P, the low half up by sixteen bits.
  const __m128i shifted =
      _mm_xor_si128(_mm_clmulepi64_si128(x, _mm_cvtsi64_si128(static_cast<int64_t>(PowerOfXMod(80))), 0x01),
                    _mm_slli_si128(_mm_move_epi64(x), 2));
  return Reduce80(shifted);
}

// Set when the library is loaded, read without a guard on every check. Until then (a check
// made by another library's static initialisation) it is false and the table serves.
bool DetectCarrylessMultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}
const bool g_hasCarrylessMultiply = DetectCarrylessMultiply();
inline bool HasCarrylessMultiply() { return g_hasCarrylessMultiply; }
#endif

// Below this, the table is as quick as the fold's set-up and finish.
constexpr size_t kFoldFrom = 48;

}  // namespace

uint16_t Crc16Xmodem(const uint8_t* bytes, size_t count) { return Crc16XmodemUpdate(0, bytes, count); }

uint16_t Crc16XmodemUpdate(uint16_t crc, const uint8_t* bytes, size_t count) {
#if defined(__x86_64__)
  if (count >= kFoldFrom && HasCarrylessMultiply())
    return (count < 16 * (kSpreadBlocks + 1)) ? Crc16XmodemSpread(crc, bytes, count) : Crc16XmodemFolded(crc, bytes, count);
#endif
  return Crc16XmodemTable(crc, bytes, count);
}

// Feeding bytes into the low end of the register leaves the remainder of the message itself,
// which equals the XMODEM CRC of all but the last two bytes, XORed with those two bytes.
uint16_t ValueCheck(const uint8_t* bytes, size_t count) {
  if (count == 0) return 0;
  if (count == 1) return bytes[0];
  return static_cast<uint16_t>(Crc16Xmodem(bytes, count - 2) ^
                               ((bytes[count - 2] << 8) | bytes[count - 1]));
}

uint16_t ValueCheckBytewise(const uint8_t* bytes, size_t count) {
  uint16_t r = 0;
  for (size_t i = 0; i < count; ++i)
    r = static_cast<uint16_t>((uint16_t(r << 8) ^ kTable[r >> 8]) ^ bytes[i]);
  return r;
}

}  // namespace eventlink
