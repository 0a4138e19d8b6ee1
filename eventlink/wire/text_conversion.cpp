#include "eventlink/wire/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/codepage.h"
#include "platform/text.h"

namespace eventlink {

namespace {

// Lookup tables built once from the platform's conversion, so that both agree; every
// character of Windows-1251 lies below U+2200.
struct Cp1251Tables {
  static constexpr char32_t kLimit = 0x2200;
  std::array<std::string, 256> toUtf8;
  std::vector<uint8_t> fromCodePoint = std::vector<uint8_t>(kLimit, 0);
  // toUtf8 packed for the copy loop: up to four bytes, low byte first, and their count.
  std::array<uint32_t, 256> packedUtf8{};
  std::array<uint8_t, 256> packedLength{};
  // Whether the byte comes back unchanged from its UTF-8 form through fromCodePoint.
  std::array<bool, 256> roundTrips{};
  size_t longestUtf8 = 1;
  // The code page byte of every two-byte sequence: [lead - 0xC2][second byte], 0 for a
  // sequence that is malformed or names a character outside the code page.
  static constexpr unsigned kTwoByteLeads = 0xE0 - 0xC2;
  std::vector<uint8_t> fromTwoBytes = std::vector<uint8_t>(kTwoByteLeads * 256, 0);

  [[gnu::noinline]] Cp1251Tables() {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      toUtf8[b] = platform::Cp1251ToUtf8(std::string_view(&byte, 1));
      const char32_t cp = DecodeOne(toUtf8[b]);
      if (b >= 0x80 && cp < kLimit && platform::Utf8ToCp1251(toUtf8[b]) == std::string(1, byte))
        fromCodePoint[cp] = static_cast<uint8_t>(b);
      longestUtf8 = std::max(longestUtf8, toUtf8[b].size());
      if (toUtf8[b].size() <= 4) {
        std::memcpy(&packedUtf8[b], toUtf8[b].data(), toUtf8[b].size());
        packedLength[b] = static_cast<uint8_t>(toUtf8[b].size());
      }
    }
    for (unsigned lead = 0; lead < kTwoByteLeads; ++lead)
      for (unsigned second = 0x80; second < 0xC0; ++second)
        fromTwoBytes[lead * 256 + second] = fromCodePoint[((lead + 0xC2) & 0x1F) << 6 | (second & 0x3F)];
    for (int b = 0; b < 256; ++b) {
      const char32_t cp = DecodeOne(toUtf8[b]);
      roundTrips[b] = b < 0x80 || (cp < kLimit && fromCodePoint[cp] == b && toUtf8[b].size() >= 2 &&
                                   toUtf8[b].size() <= 3);
    }
  }

  static char32_t DecodeOne(std::string_view u) {
    if (u.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(u[0]);
    if (b0 < 0x80) return b0;
    if ((b0 & 0xE0) == 0xC0 && u.size() >= 2) return (char32_t(b0 & 0x1F) << 6) | (u[1] & 0x3F);
    if ((b0 & 0xF0) == 0xE0 && u.size() >= 3)
      return (char32_t(b0 & 0x0F) << 12) | (char32_t(u[1] & 0x3F) << 6) | (u[2] & 0x3F);
    return 0xFFFD;
  }
};

inline const Cp1251Tables& Tables() {
  static const Cp1251Tables tables;
  return tables;
}

}  // namespace

// Most texts are plain ASCII, which both encodings share.
std::string Utf8ToWire(std::string_view utf8) {
  if (platform::IsAscii(utf8)) return std::string(utf8);
  const Cp1251Tables& t = Tables();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out += static_cast<char>(b0);
      ++i;
      continue;
    }
    // Two- and three-byte sequences below the table limit are looked up directly; anything
    // else (malformed or outside the table) goes through the platform.
    char32_t cp = 0;
    size_t length = 0;
    auto cont = [&](size_t k) {
      return i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    };
    if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2 && cont(1)) {
      cp = (char32_t(b0 & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    } else if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    }
    if (length > 0 && cp < Cp1251Tables::kLimit && cp >= 0x80 && t.fromCodePoint[cp] != 0) {
      out += static_cast<char>(t.fromCodePoint[cp]);
      i += length;
    } else {
      return platform::Utf8ToCp1251(utf8);
    }
  }
  return out;
}

std::string WireToUtf8(std::string_view bytes) {
  if (platform::IsAscii(bytes)) return std::string(bytes);
  const Cp1251Tables& t = Tables();
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) out += t.toUtf8[static_cast<unsigned char>(c)];
  return out;
}

namespace {

// One character of TryUtf8ToWireCut at in[i] (any kind the code page holds); false for one
// that needs the general conversion. A lead of 0xC0 or 0xC1 gives a code point below 0x80,
// which the tables hold as 0 like a character outside the code page.
template <bool kMayCut>
inline bool ConvertOne(const Cp1251Tables& t, const uint8_t* in, size_t size, size_t maxBytes, uint8_t* out,
                       size_t& i, size_t& n) {
  const uint8_t b0 = in[i];
  uint8_t wire;
  if (b0 < 0x80) {
    wire = b0;
    i += 1;
  } else if (const unsigned lead = b0 - 0xC2u; lead < Cp1251Tables::kTwoByteLeads && i + 1 < size) {
    wire = t.fromTwoBytes[lead * 256 + in[i + 1]];
    if (wire == 0) return false;
    i += 2;
  } else if ((b0 & 0xF0) == 0xE0) {
    if (i + 2 >= size || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80) return false;
    const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
    if (cp < 0x80 || cp >= Cp1251Tables::kLimit || t.fromCodePoint[cp] == 0) return false;
    wire = t.fromCodePoint[cp];
    i += 3;
  } else {
    return false;
  }
  if (!kMayCut || n < maxBytes) out[n++] = wire;
  return true;
}

// `size` bytes, at least one word's and at most two words', copied as two overlapping words
// when none has its high bit set.
template <typename Word>
inline bool CopyAsciiWords(const uint8_t* in, size_t size, uint8_t* out) {
  constexpr Word kHighBits = static_cast<Word>(0x8080808080808080ull);
  Word head, tail;
  std::memcpy(&head, in, sizeof(Word));
  std::memcpy(&tail, in + size - sizeof(Word), sizeof(Word));
  if (((head | tail) & kHighBits) != 0) return false;
  std::memcpy(out, &head, sizeof(Word));
  std::memcpy(out + size - sizeof(Word), &tail, sizeof(Word));
  return true;
}

// A text of fewer than sixteen bytes, all ASCII, copied as it is (as two words, or bytes below
// four). False, with nothing written, for any other text.
inline bool CopyShortAscii(const uint8_t* in, size_t size, uint8_t* out) {
  if (size >= 8) return CopyAsciiWords<uint64_t>(in, size, out);
  if (size >= 4) return CopyAsciiWords<uint32_t>(in, size, out);
  unsigned high = 0;
  for (size_t k = 0; k < size; ++k) high |= in[k];
  if ((high & 0x80) != 0) return false;
  for (size_t k = 0; k < size; ++k) out[k] = in[k];
  return true;
}

#if defined(__x86_64__)
// For each set of kept bytes among eight, the shuffle that packs them to the front.
constexpr std::array<uint64_t, 256> MakePackShuffles() {
  std::array<uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    uint64_t shuffle = 0x8080808080808080ull;
    unsigned to = 0;
    for (unsigned from = 0; from < 8; ++from)
      if (mask & (1u << from)) {
        shuffle &= ~(0xFFull << (8 * to));
        shuffle |= uint64_t(from) << (8 * to);
        ++to;
      }
    table[mask] = shuffle;
  }
  return table;
}
constexpr auto kPackShuffles = MakePackShuffles();

// Sixteen bytes at in[i] (fewer at the end of a text of at least sixteen, then padded with
// zeros) made of ASCII and the
// Russian letters U+0410..U+044F (leads 0xD0 0x90..0xBF and 0xD1 0x80..0x8F, whose code page
// bytes are 0xC0..0xFF: the second byte plus 0x30 or 0x70) are converted at once; a block
// stops before the first byte of any other kind, and before a lead whose second byte lies
// beyond it. Answers the input bytes consumed (0 when the first character is of another kind).
// Writes up to 16 bytes past the last one it adds.
template <bool kMayCut>
[[gnu::target("ssse3,popcnt")]] inline size_t ConvertBlock(const uint8_t* in, size_t size, size_t maxBytes,
                                                             uint8_t* out, size_t i, size_t& n) {
  const size_t available = std::min<size_t>(16, size - i);
  __m128i v;
  if (available == 16) {
    v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
  } else {
    // The text's last sixteen bytes, moved down so that in[i] comes first (the caller makes
    // sure there are sixteen); a copy to the stack would stall the load behind its stores.
    static constexpr uint8_t kSlide[32] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                           0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                           0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size - 16));
    v = _mm_shuffle_epi8(last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSlide + 16 - available)));
  }
  // Each byte next to the one before it; in[i - 1] is never a lead left unread.
  const __m128i prev = _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(i > 0 ? in[i - 1] : 0));
  const __m128i prevD0 = _mm_cmpeq_epi8(prev, _mm_set1_epi8(char(0xD0)));
  const __m128i prevD1 = _mm_cmpeq_epi8(prev, _mm_set1_epi8(char(0xD1)));
  const __m128i lead = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xD0))),
                                    _mm_cmpeq_epi8(v, _mm_set1_epi8(char(0xD1))));
  // After 0xD0: 0x90..0xBF; after 0xD1: 0x80..0x8F.
  const __m128i fromD0Start = _mm_sub_epi8(v, _mm_set1_epi8(char(0x90)));  // below 0x30 for 0x90..0xBF
  const __m128i secondOfD0 =
      _mm_and_si128(prevD0, _mm_cmpeq_epi8(_mm_min_epu8(fromD0Start, _mm_set1_epi8(0x2F)), fromD0Start));
  const __m128i secondOfD1 =
      _mm_and_si128(prevD1, _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xF0))), _mm_set1_epi8(char(0x80))));
  const auto ascii = static_cast<unsigned>(~_mm_movemask_epi8(v)) & 0xFFFFu;
  const auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
  const auto seconds = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(secondOfD0, secondOfD1)));
  const auto anySecond = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(prevD0, prevD1)));
  // A byte is good as a character's start (ASCII or lead, not after a lead) or as a valid second byte.
  const unsigned good = (((ascii | leads) & ~anySecond) | seconds) & 0xFFFFu;
  size_t take = good == 0xFFFFu ? 16 : static_cast<size_t>(__builtin_ctz(~good));
  take = std::min(take, available);
  if (take > 0 && (leads >> (take - 1)) & 1) --take;  // its second byte is not in the block
  if (take == 0) return 0;
  if (kMayCut && n >= maxBytes) return take;  // past the cut: only checked
  const unsigned keep = ~leads & ((1u << take) - 1);
  const __m128i offset =
      _mm_or_si128(_mm_and_si128(prevD0, _mm_set1_epi8(0x30)), _mm_and_si128(prevD1, _mm_set1_epi8(0x70)));
  const __m128i converted = _mm_add_epi8(v, offset);
  const __m128i shuffle = _mm_set_epi64x(static_cast<int64_t>(kPackShuffles[keep >> 8] + 0x0808080808080808ull),
                                         static_cast<int64_t>(kPackShuffles[keep & 0xFF]));
  // The high half's indices with their top bit set stay above 0x80 after adding 8: still zero.
  const __m128i packed = _mm_shuffle_epi8(converted, shuffle);
  const auto low = static_cast<size_t>(__builtin_popcount(keep & 0xFF));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + n + low), _mm_srli_si128(packed, 8));
  n += low + static_cast<size_t>(__builtin_popcount(keep >> 8));
  if (kMayCut) n = std::min(n, maxBytes);
  return take;
}

template <bool kMayCut>
[[gnu::target("ssse3,popcnt")]] bool ConvertToWireBlocks(const uint8_t* in, size_t size, size_t maxBytes,
                                                           uint8_t* out, size_t& written) {
  const Cp1251Tables& t = Tables();
  size_t i = 0, n = 0;
  while (i < size) {
    if (size < 16) {  // too short for a block
      if (!ConvertOne<kMayCut>(t, in, size, maxBytes, out, i, n)) return false;
      continue;
    }
    if (const size_t taken = ConvertBlock<kMayCut>(in, size, maxBytes, out, i, n); taken > 0) {
      i += taken;
      continue;
    }
    if (!ConvertOne<kMayCut>(t, in, size, maxBytes, out, i, n)) return false;
  }
  written = n;
  return true;
}

// Set when the library is loaded and read without a guard; false (a character at a time) for a
// conversion done by another file's static initialisation before then.
bool DetectByteShuffle() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}
const bool g_hasByteShuffle = DetectByteShuffle();
inline bool HasByteShuffle() { return g_hasByteShuffle; }
#endif

// The loop of TryUtf8ToWireCut; without kMayCut the text cannot outgrow the limit (a code page
// byte never takes fewer UTF-8 bytes), so no byte needs counting against it.
template <bool kMayCut>
bool ConvertToWire(const uint8_t* in, size_t size, size_t maxBytes, uint8_t* out, size_t& written) {
  if (!kMayCut && size < 16 && CopyShortAscii(in, size, out)) {
    written = size;
    return true;
  }
#if defined(__x86_64__)
  if (HasByteShuffle()) return ConvertToWireBlocks<kMayCut>(in, size, maxBytes, out, written);
#endif
  const Cp1251Tables& t = Tables();
  size_t i = 0, n = 0;
  while (i < size) {
    if (!ConvertOne<kMayCut>(t, in, size, maxBytes, out, i, n)) return false;
  }
  written = n;
  return true;
}

}  // namespace

// Past the limit the rest is still read: one character the table lacks sends the whole text
// to the general conversion, whose result may differ before the cut as well.
bool TryUtf8ToWireCut(std::string_view utf8, size_t maxBytes, uint8_t* out, size_t& written) {
  const auto* in = reinterpret_cast<const uint8_t*>(utf8.data());
  if (utf8.size() <= maxBytes) return ConvertToWire<false>(in, utf8.size(), maxBytes, out, written);
  return ConvertToWire<true>(in, utf8.size(), maxBytes, out, written);
}

namespace {

#if defined(__x86_64__)
// For each set of Russian letters among eight bytes, the shuffle that spreads the bytes,
// given as lead and second byte pairs, into UTF-8: both bytes of a letter, the second of
// any other.
constexpr std::array<std::array<uint8_t, 16>, 256> MakeSpreadShuffles() {
  std::array<std::array<uint8_t, 16>, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned to = 0;
    for (unsigned from = 0; from < 8; ++from) {
      if (mask & (1u << from)) table[mask][to++] = static_cast<uint8_t>(2 * from);
      table[mask][to++] = static_cast<uint8_t>(2 * from + 1);
    }
    while (to < 16) table[mask][to++] = 0x80;
  }
  return table;
}
constexpr auto kSpreadShuffles = MakeSpreadShuffles();

// Eight bytes at a time while they are ASCII or 0xC0..0xFF (U+0410..U+044F: lead 0xD0 with
// the byte less 0x30, lead 0xD1 from 0xF0 on with the byte less 0x70); all of these come back
// unchanged through Utf8ToWire. Stores sixteen bytes a step: `o` needs room for 2 * size + 16.
// One step over the eight bytes in `v`; false, with nothing counted, when one of them is
// neither. Zero bytes behind the first `take` come out as zeros past the count.
[[gnu::target("ssse3,popcnt")]] inline bool LettersStep(__m128i v, size_t take, uint8_t* o, size_t& n) {
  const __m128i letter = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(char(0xC0))), v);
  const auto letters = static_cast<unsigned>(_mm_movemask_epi8(letter)) & 0xFFu;
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFFu;
  if (high != letters) return false;
  const __m128i fromF0 = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(char(0xF0))), v);
  const __m128i lead = _mm_sub_epi8(_mm_set1_epi8(char(0xD0)), fromF0);  // 0xD1 from 0xF0 on
  const __m128i less = _mm_and_si128(letter, _mm_or_si128(_mm_set1_epi8(0x30), _mm_and_si128(fromF0, _mm_set1_epi8(0x40))));
  const __m128i pairs = _mm_unpacklo_epi8(lead, _mm_sub_epi8(v, less));
  const __m128i spread =
      _mm_shuffle_epi8(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSpreadShuffles[letters].data())));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o + n), spread);
  n += take + static_cast<size_t>(__builtin_popcount(letters));
  return true;
}

// Answers the input consumed. A last part shorter than eight bytes is read as the input's last
// eight bytes shifted down, so its place is taken by zeros (ASCII).
[[gnu::target("ssse3,popcnt")]] size_t WireToUtf8Letters(const uint8_t* in, size_t size, uint8_t* o, size_t& n) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8)
    if (!LettersStep(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)), 8, o, n)) return i;
  if (i < size && size >= 8) {
    const size_t rest = size - i;
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + size - 8));
    if (LettersStep(_mm_srl_epi64(last, _mm_cvtsi32_si128(static_cast<int>(8 * (8 - rest)))), rest, o, n)) i = size;
  }
  return i;
}
#endif

}  // namespace

bool TryWireToUtf8Into(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t ascii = 0;
  while (ascii + 8 <= size) {
    uint64_t word;
    std::memcpy(&word, in + ascii, 8);
    if ((word & 0x8080808080808080ull) != 0) break;
    ascii += 8;
  }
  while (ascii < size && in[ascii] < 0x80) ++ascii;
  if (ascii == size) {
    out.assign(bytes);
    return true;
  }
  const Cp1251Tables& t = Tables();
  if (t.longestUtf8 > 4) {
    out = WireToUtf8(bytes);
    return false;
  }
  // Four bytes are stored for every character and the count advanced by its length.
  out.resize(size * 4 + 16);
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  size_t n = 0;
  bool roundTrips = true;
  size_t i = 0;
#if defined(__x86_64__)
  if (HasByteShuffle()) i = WireToUtf8Letters(in, size, o, n);
#endif
  for (; i < size; ++i) {
    const uint8_t b = in[i];
    std::memcpy(o + n, &t.packedUtf8[b], 4);
    n += t.packedLength[b];
    roundTrips &= t.roundTrips[b];
  }
  out.resize(n);
  return roundTrips;
}

std::string CutToWireLength(std::string_view utf8, size_t maxBytes) {
  // One 1251 byte never needs less than one UTF-8 byte.
  if (utf8.size() <= maxBytes) return std::string(utf8);
  std::string wire = Utf8ToWire(utf8);
  if (wire.size() <= maxBytes) return std::string(utf8);
  wire.resize(maxBytes);
  return WireToUtf8(wire);
}

}  // namespace eventlink
