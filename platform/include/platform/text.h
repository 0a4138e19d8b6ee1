#pragma once
// Small ASCII helpers for the text formats the family reads and writes (INI files, .reg files,
// the event-server wire, packet dumps). They look at single bytes only, never at the locale, so
// UTF-8 and Windows-1251 bytes above 0x7F are never taken for blanks or digits.
#include <string_view>

namespace platform {

// Blanks as the text formats know them: space and tab, not line breaks.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `s` without its leading and trailing blanks.
constexpr std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// 0..15 for '0'..'9', 'a'..'f', 'A'..'F'; -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

// The digit of a nibble (0..15) as the family writes it: upper case.
constexpr char UpperHexDigit(unsigned nibble) { return "0123456789ABCDEF"[nibble & 0x0F]; }

// True when every byte is 7-bit ASCII (the empty text included).
constexpr bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace platform
