#include "eventlink/wire/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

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

// The loop of TryUtf8ToWireCut; without kMayCut the text cannot outgrow the limit (a code page
// byte never takes fewer UTF-8 bytes), so no byte needs counting against it.
template <bool kMayCut>
bool ConvertToWire(const uint8_t* in, size_t size, size_t maxBytes, uint8_t* out, size_t& written) {
  const Cp1251Tables& t = Tables();
  const uint8_t* fromCodePoint = t.fromCodePoint.data();
  const uint8_t* fromTwoBytes = t.fromTwoBytes.data();
  size_t i = 0, n = 0;
  while (i < size) {
    const uint8_t b0 = in[i];
    const unsigned lead = b0 - 0xC2u;
    if (b0 < 0x80) {
      if (i + 8 <= size && (!kMayCut || n + 8 <= maxBytes)) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {
          std::memcpy(out + n, &word, 8);
          i += 8;
          n += 8;
          continue;
        }
      }
      if (!kMayCut || n < maxBytes) out[n++] = b0;
      ++i;
    } else if (lead < Cp1251Tables::kTwoByteLeads && i + 1 < size) {
      // A run of two-byte characters (Cyrillic), four or two at a time. A lead of 0xC0 or 0xC1
      // gives a code point below 0x80, which the table holds as 0 like a character outside the
      // code page; the one-character path below refuses those the same way.
      if (i + 8 <= size && (!kMayCut || n + 4 <= maxBytes)) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & 0xC0E0C0E0C0E0C0E0ull) == 0x80C080C080C080C0ull) {
          const uint8_t c0 = fromCodePoint[((word & 0x1F) << 6) | ((word >> 8) & 0x3F)];
          const uint8_t c1 = fromCodePoint[((word >> 10) & 0x7C0) | ((word >> 24) & 0x3F)];
          const uint8_t c2 = fromCodePoint[((word >> 26) & 0x7C0) | ((word >> 40) & 0x3F)];
          const uint8_t c3 = fromCodePoint[((word >> 42) & 0x7C0) | ((word >> 56) & 0x3F)];
          if ((c0 == 0) | (c1 == 0) | (c2 == 0) | (c3 == 0)) return false;
          out[n] = c0;
          out[n + 1] = c1;
          out[n + 2] = c2;
          out[n + 3] = c3;
          n += 4;
          i += 8;
          continue;
        }
      }
      if (i + 4 <= size && (!kMayCut || n + 2 <= maxBytes)) {
        uint32_t pair;
        std::memcpy(&pair, in + i, 4);
        if ((pair & 0xC0E0C0E0u) == 0x80C080C0u) {
          const uint8_t c0 = fromCodePoint[((pair & 0x1F) << 6) | ((pair >> 8) & 0x3F)];
          const uint8_t c1 = fromCodePoint[((pair >> 10) & 0x7C0) | ((pair >> 24) & 0x3F)];
          if ((c0 == 0) | (c1 == 0)) return false;
          out[n] = c0;
          out[n + 1] = c1;
          n += 2;
          i += 4;
          continue;
        }
      }
      const uint8_t wire = fromTwoBytes[lead * 256 + in[i + 1]];
      if (wire == 0) return false;
      if (!kMayCut || n < maxBytes) out[n++] = wire;
      i += 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      if (i + 2 >= size || (in[i + 1] & 0xC0) != 0x80 || (in[i + 2] & 0xC0) != 0x80) return false;
      const char32_t cp = (char32_t(b0 & 0x0F) << 12) | (char32_t(in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
      if (cp < 0x80 || cp >= Cp1251Tables::kLimit || fromCodePoint[cp] == 0) return false;
      if (!kMayCut || n < maxBytes) out[n++] = fromCodePoint[cp];
      i += 3;
    } else {
      return false;
    }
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
  out.resize(size * 4 + 4);
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  size_t n = 0;
  bool roundTrips = true;
  for (size_t i = 0; i < size; ++i) {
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
