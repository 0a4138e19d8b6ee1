#pragma once
// Texts and in-out values across the C boundary of the exports, by the rules stated at the top
// of TesTools.h: input text NUL-terminated (null reads as empty), byte strings as pointer and
// length, output text into the caller's buffer with the full length answered.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace testools::boundary {

inline std::string TextIn(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// A negative length means "up to the NUL".
inline std::string BytesIn(const char* bytes, int32_t length) {
  if (bytes == nullptr) return std::string();
  return length < 0 ? std::string(bytes) : std::string(bytes, static_cast<size_t>(length));
}

inline int32_t LengthOf(const std::string& value) {
  return static_cast<int32_t>(std::min<size_t>(value.size(), INT32_MAX));
}

// Writes at most size - 1 bytes and a NUL; answers the full length.
inline int32_t TextOut(const std::string& value, char* text, int32_t size) {
  if (text != nullptr && size > 0) {
    const size_t copied = std::min(value.size(), static_cast<size_t>(size) - 1);
    std::memcpy(text, value.data(), copied);
    text[copied] = '\0';
  }
  return LengthOf(value);
}

inline void LengthOut(const std::string& value, int32_t* length) {
  if (length != nullptr) *length = LengthOf(value);
}

// At most `limit` bytes of UTF-8 text, never ending inside a character.
inline std::string Utf8Prefix(const std::string& value, size_t limit) {
  if (value.size() <= limit) return value;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;  // continuation byte
  return value.substr(0, end);
}

}  // namespace testools::boundary
