#pragma once
// Strings are UTF-8 in memory and Windows-1251 on the wire; limits of the wire count 1251 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eventlink {

std::string Utf8ToWire(std::string_view utf8);
std::string WireToUtf8(std::string_view bytes);

// Cuts a UTF-8 text so that its Windows-1251 form has at most `maxBytes` bytes.
std::string CutToWireLength(std::string_view utf8, size_t maxBytes);

// The hot paths of the event packet, without allocating.
// Writes Utf8ToWire(CutToWireLength(utf8, maxBytes)) to `out` (room for maxBytes + 16 bytes:
// whole blocks are stored, the bytes after the text are scratch) and
// its length to `written`; false, with `out` undefined, for a text that needs the general
// conversion (a character outside the code page, malformed UTF-8).
bool TryUtf8ToWireCut(std::string_view utf8, size_t maxBytes, uint8_t* out, size_t& written);
// out = WireToUtf8(bytes), reusing out's memory. True when every byte comes back unchanged
// through Utf8ToWire, so that the result's wire form is `bytes` itself.
bool TryWireToUtf8Into(std::string_view bytes, std::string& out);

// The longest text the exports and callbacks hand over: a length-prefixed string, one length
// byte, so at most 255 bytes of the Windows-1251 form. Event texts and connection names are
// cut to it.
inline constexpr size_t kShortStringMax = 255;

}  // namespace eventlink
