/*
 * Parsing and text helpers: integer and number checks, 1-based search positions, pieces of paths
 * and registry names, padding and trimming, and tests of file-attribute masks. TryReadInteger is
 * the one integer reader. IsValidInteger, StringToInteger and CharBlockToInt differ only in how
 * they prepare the text and how they report failure. Search results follow the 1-based convention,
 * with 0 for no match, and are built on Pos.
 */
#include "testools/string_utils.h"

#include <cctype>
#include <limits>

#include "TesTools.h"
#include "platform/text.h"

namespace testools {

namespace {

// Position (1-based) of the first occurrence, 0 for none or an empty part.
int32_t Pos(const std::string& part, const std::string& text) {
  if (part.empty()) return 0;
  const size_t at = text.find(part);
  return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

}  // namespace

// Accepts leading spaces, a sign, an optional hex prefix ($, x, X or 0x) and then only digits.
// Anything after the digits, or no digits at all, gives false and leaves `value` unchanged.
bool TryReadInteger(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return false;
  // Decimal numbers must fit 32 signed bits; hexadecimal ones 32 bits, read as signed.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = hex ? platform::HexDigitValue(text[i]) : (std::isdigit(static_cast<unsigned char>(text[i])) ? text[i] - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checking the limit after every digit keeps the magnitude far below 64-bit overflow.
    if (magnitude > limit) return false;
  }
  const auto bits = static_cast<uint32_t>(magnitude);
  // Negation is done in unsigned arithmetic. "-2147483648" gives 0x80000000, which is INT32_MIN,
  // and "$FFFFFFFF" gives -1.
  value = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

bool IsValidInteger(const std::string& text) {
  int32_t value = 0;
  return TryReadInteger(text, value);
}

// Accepts spaces, a sign, and digits with an optional fractional part, with at least one digit in
// total: ".5" and "5." pass, "." fails. An exponent must have digits, and any trailing characters,
// spaces included, make it fail.
bool IsValidNumber(const std::string& text) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

// Trims every character up to space, control characters included, from both ends, because
// TryReadInteger rejects anything after the digits.
int32_t StringToInteger(const std::string& text, int32_t defaultValue) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  int32_t value = 0;
  return TryReadInteger(text.substr(first, last - first), value) ? value : defaultValue;
}

// Reads the `block`-th run of `size` characters, counting from 1. Block 2 with size 3 in "001042"
// reads "042" and gives 42. A block past the end yields an empty part, so the error is thrown with
// empty quotes.
int32_t CharBlockToInt(const std::string& text, int32_t block, int32_t size) {
  std::string part;
  // 64-bit arithmetic keeps a large block times size from overflowing.
  const int64_t start = (int64_t{block} - 1) * size;
  if (start >= 0 && size > 0 && start < static_cast<int64_t>(text.size())) part = text.substr(static_cast<size_t>(start), static_cast<size_t>(size));
  int32_t value = 0;
  if (!TryReadInteger(part, value)) throw EConvertError("'" + part + "' is not a valid integer value");
  return value;
}

bool StringInString(const std::string& part, const std::string& text) { return Pos(part, text) > 0; }

bool OneOfStringsInString(const std::vector<std::string>& parts, const std::string& text) {
  for (const std::string& part : parts) {
    if (StringInString(part, text)) return true;
  }
  return false;
}

// Gives the position of `part` only when none of `others` starts earlier. An other at the same
// position does not prevent it, and an empty other never counts.
int32_t LeadingPos(const std::string& part, const std::string& text, const std::vector<std::string>& others) {
  const int32_t at = Pos(part, text);
  if (at == 0) return 0;
  for (const std::string& other : others) {
    const int32_t otherAt = Pos(other, text);
    if (otherAt > 0 && otherAt < at) return 0;
  }
  return at;
}

// Returns the 0-based end of the last match, which is the 1-based position of its last character:
// "ab" in "abcab" gives 5. Matches are searched without overlap, so "aa" in "aaa" gives 2.
int32_t BackPos(const std::string& part, const std::string& text) {
  if (part.empty()) return 0;
  int32_t lastEnd = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    lastEnd = static_cast<int32_t>(at + part.size());
  }
  return lastEnd;
}

std::string LastKey(const std::string& registryPath) {
  const size_t slash = registryPath.rfind('\\');
  return slash == std::string::npos ? registryPath : registryPath.substr(slash + 1);
}

// Folders are stripped first, so dots in folder names are kept out. "a.b/c.tar.gz" gives "c.tar",
// and a name made only of an extension, such as ".rc", gives "".
std::string ExtractOnlyName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string SlashedPath(const std::string& path) {
  return path.empty() || path.back() == '/' ? path : path + '/';
}

std::string CopyToEnd(const std::string& text, int32_t position) {
  // The position is 1-based. Zero, a negative value or a position past the end gives an empty
  // text.
  if (position < 1 || static_cast<size_t>(position) > text.size()) return {};
  return text.substr(static_cast<size_t>(position) - 1);
}

std::string LeadingZeros(const std::string& text, int32_t width) {
  constexpr int32_t kMaxZeros = 255;
  const int64_t missing = int64_t{width} - static_cast<int64_t>(text.size());
  if (missing <= 0) return text;
  // At most 255 zeros are added, whatever the width.
  return std::string(static_cast<size_t>(std::min<int64_t>(missing, kMaxZeros)), '0') + text;
}

std::string RemoveSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string TrimEOL(const std::string& text) {
  const auto isEol = [](char c) { return c == '\r' || c == '\n'; };
  size_t first = 0, last = text.size();
  while (first < last && isEol(text[first])) ++first;
  while (last > first && isEol(text[last - 1])) --last;
  return text.substr(first, last - first);
}

std::string BooleanToStr(bool value) { return value ? "Да" : "Нет"; }

namespace {
// These low bits may appear in any combination and are masked away before the companion check.
constexpr int32_t kLowBits = 7;  // read-only, hidden, system
constexpr int32_t kDirectory = 16;
constexpr int32_t kNormal = 128;
// Alone, or with exactly one of archive, temporary, compressed and offline.
bool OneCompanion(int32_t high) { return high == 0 || high == 32 || high == 256 || high == 2048 || high == 4096; }
}  // namespace

bool IsFileAttr(int32_t attributes) {
  // For example, 33 (read-only and archive) masks to 32 and passes. 48 still has the directory bit
  // after masking and fails.
  return attributes == kNormal || OneCompanion(attributes & ~kLowBits);
}

// For example, 18 (hidden directory) leaves 0 after masking and passes. 16|32|256 has two
// companions and fails.
bool IsFolderAttr(int32_t attributes) {
  return attributes == (kNormal | kDirectory) ||
         ((attributes & kDirectory) != 0 && OneCompanion(attributes & ~kLowBits & ~kDirectory));
}

}  // namespace testools
