#pragma once
// String utilities of the library. Texts are byte strings; positions are 1-based and count
// bytes. The integer form read everywhere in the library: optional leading blanks, an optional
// sign, then decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing
// may follow.
#include <cstdint>
#include <string>
#include <vector>

namespace testools {

bool TryReadInteger(const std::string& text, int32_t& value);
bool IsValidInteger(const std::string& text);
bool IsValidNumber(const std::string& text);
// Blanks and control characters removed from both ends, then read; the default on failure.
int32_t StringToInteger(const std::string& text, int32_t defaultValue);
// The `size` characters of block `block` (from 1) read as an integer; raises EConvertError.
int32_t CharBlockToInt(const std::string& text, int32_t block, int32_t size);

bool StringInString(const std::string& part, const std::string& text);
bool OneOfStringsInString(const std::vector<std::string>& parts, const std::string& text);
int32_t LeadingPos(const std::string& part, const std::string& text, const std::vector<std::string>& others);
int32_t BackPos(const std::string& part, const std::string& text);
std::string LastKey(const std::string& registryPath);
std::string ExtractOnlyName(const std::string& path);
std::string SlashedPath(const std::string& path);
std::string CopyToEnd(const std::string& text, int32_t position);
std::string LeadingZeros(const std::string& text, int32_t width);
std::string RemoveSpaces(const std::string& text);
std::string TrimEOL(const std::string& text);
std::string BooleanToStr(bool value);

// File attribute sets of the family's file records (read-only 1, hidden 2, system 4,
// directory 16, archive 32, normal 128, temporary 256, compressed 2048, offline 4096).
bool IsFileAttr(int32_t attributes);
bool IsFolderAttr(int32_t attributes);

}  // namespace testools
