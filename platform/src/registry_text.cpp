// The hive tree and the .reg text format: parsing and writing.
#include <algorithm>
#include <cstdio>

#include "platform/registry.h"
#include "platform/text.h"
#include "registry_case.h"
#include "registry_path.h"

namespace platform {

using detail::EqualsNoCase;
using detail::FoldCase;

namespace {

// Pairs a root handle with its long and abbreviated spelling, for lookups in either direction.
struct RootNames {
  HKEY root;
  const char* full;
  const char* brief;
};
// The only roots the name functions below know. A handle not listed here gets an UNKNOWN name, and
// its text name is refused when parsing.
constexpr RootNames kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM"},
};

// Keeps the text before the first NUL, so "ab", NUL, "cd" becomes "ab". Quoted and
// RegValue::String values then end where TextFromUtf16Bytes ends hex(1) data.
std::string CutAtNul(std::string text) {
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// Escapes only backslash and double quote, the two escapes ParseQuoted undoes. A name a"b is
// written with surrounding quotes as a\"b.
std::string QuoteRegString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Control characters below 0x20 and DEL have no escape in the quoted form, so FormatRegValue
// writes such strings as hex bytes. UTF-8 bytes of 0x80 and above stay quoted.
bool NeedsHexForm(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
}

// Little-endian UTF-16 with a two-byte terminator. "ab" gives 61 00 62 00 00 00, so DataSize
// reports 6 for it.
std::vector<uint8_t> Utf16Bytes(std::string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t u : detail::Utf8ToUtf16(text)) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

std::string TextFromUtf16Bytes(const std::vector<uint8_t>& bytes) {
  std::u16string units;
  // Each unit is read low byte first. An odd last byte has no partner and is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  // A string ends at its first NUL, as the registry hands strings to programs.
  const size_t nul = units.find(char16_t{0});
  if (nul != std::u16string::npos) units.resize(nul);
  return detail::Utf16ToUtf8(units);
}

// Each byte adds "xx," and the last one gets no comma. ParseHexList joins the wrapped lines back
// together.
void AppendHexBytes(std::string& line, const std::vector<uint8_t>& bytes) {
  // Wrapped like the registry editor does, so long values stay readable.
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
    line += buf;
    if (i + 1 < bytes.size()) {
      line += ',';
      // Width counts from the last newline, so on the first line the value name and type prefix
      // count too.
      const size_t lineStart = line.rfind('\n');
      const size_t width = lineStart == std::string::npos ? line.size() : line.size() - lineStart - 1;
      // Once a line reaches 76 characters, the next byte goes on a new line, indented by two
      // blanks after a trailing backslash.
      if (width >= 76) line += "\\\n  ";
    }
  }
}

// Reads lines one by one, keeping the 1-based number of the current one.
class LineReader {
 public:
  // A UTF-8 byte-order mark is skipped so it cannot spoil the header check.
  explicit LineReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
  }
  // Drops one trailing carriage return, so CRLF text reads the same as LF text. Text ending in a
  // newline yields no extra empty line, because pos_ then reaches the size.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // 1-based number of the line last returned, or 0 before the first call. The parser's error
  // messages report it.
  int Number() const { return number_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  int number_ = 0;
};

// Turns .reg text into sections and entries without touching any tree. Every error throws
// ERegistryParseError carrying the source name and the number of the line being read.
class RegParser {
 public:
  RegParser(std::string_view text, const std::string& source) : reader_(text), source_(source) {}

  RegText Parse() {
    RegText result;
    std::string_view line;
    bool sawHeader = false;
    while (reader_.Next(line)) {
      const std::string_view trimmed = TrimBlanks(line);
      if (trimmed.empty()) continue;
      // The first non-blank line must be the header. A ';' comment before it is rejected too,
      // because comments are recognised only after the header.
      if (!sawHeader) {
        if (trimmed != kRegFileHeader && trimmed != "REGEDIT4") {
          Fail("expected the header line \"" + std::string(kRegFileHeader) + "\"");
        }
        sawHeader = true;
        continue;
      }
      // Comments are whole lines whose first non-blank character is ';'.
      if (trimmed.front() == ';') continue;
      if (trimmed.front() == '[') {
        result.sections.push_back(ParseKeyLine(trimmed));
        continue;
      }
      if (trimmed.front() == '"' || trimmed.front() == '@') {
        // Values attach to the latest key line. A [-key] section only deletes, so it may hold
        // none.
        if (result.sections.empty()) Fail("value outside of any key");
        RegTextSection& section = result.sections.back();
        if (section.deleteKey) Fail("value inside a deleted key");
        section.entries.push_back(ParseValueLine(trimmed));
        continue;
      }
      Fail("unrecognised line");
    }
    return result;
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ERegistryParseError(source_, reader_.Number(), reason);
  }

  // The caller has checked the leading '['. A leading '-' inside the brackets marks a deletion.
  // For [HKCU\Software\] the root is HKEY_CURRENT_USER and the path is Software.
  RegTextSection ParseKeyLine(std::string_view line) {
    if (line.back() != ']') Fail("key line without closing ']'");
    std::string_view inner = line.substr(1, line.size() - 2);
    RegTextSection section;
    section.line = reader_.Number();
    if (!inner.empty() && inner.front() == '-') {
      section.deleteKey = true;
      inner.remove_prefix(1);
    }
    if (!SplitRootedKeyPath(inner, section.root, section.path)) {
      Fail("unknown root key in [" + std::string(inner) + "]");
    }
    // [-HKEY_CURRENT_USER] would empty the whole hive, so a bare root is refused.
    if (section.deleteKey && section.path.empty()) Fail("a root key cannot be deleted");
    return section;
  }

  // A quoted string starting at rest[0] == '"'; leaves rest after the closing quote.
  std::string ParseQuoted(std::string_view& rest) {
    std::string out;
    size_t i = 1;
    for (; i < rest.size(); ++i) {
      const char c = rest[i];
      if (c == '"') break;
      if (c == '\\' && i + 1 < rest.size() && (rest[i + 1] == '\\' || rest[i + 1] == '"')) {
        out += rest[++i];
        continue;
      }
      out += c;
    }
    // The loop ran out of text without meeting an unescaped quote.
    if (i >= rest.size()) Fail("string without closing quote");
    rest.remove_prefix(i + 1);
    return out;
  }

  RegTextEntry ParseValueLine(std::string_view line) {
    RegTextEntry entry;
    entry.line = reader_.Number();
    std::string_view rest = line;
    // '@' names the default value, which keeps an empty name. FormatRegValue writes an empty name
    // back as '@'.
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else {
      entry.value.name = ParseQuoted(rest);
    }
    rest = TrimBlanks(rest);
    if (rest.empty() || rest.front() != '=') Fail("expected '=' after the value name");
    rest = TrimBlanks(rest.substr(1));
    // "name"=- removes the value when applied. The rest of the entry stays default.
    if (rest == "-") {
      entry.deleteValue = true;
      return entry;
    }
    if (!rest.empty() && rest.front() == '"') {
      entry.value.type = kRegSz;
      // A NUL inside the quotes ends the value, as in RegValue::String.
      entry.value.text = CutAtNul(ParseQuoted(rest));
      if (!TrimBlanks(rest).empty()) Fail("unexpected text after the string");
      return entry;
    }
    if (rest.substr(0, 6) == "dword:") {
      const std::string_view digits = TrimBlanks(rest.substr(6));
      // At most 8 digits, so the result always fits 32 bits. Tracing dword:ff gives v = 0xf, then
      // 0xff = 255.
      if (digits.empty() || digits.size() > 8) Fail("dword needs 1 to 8 hex digits");
      uint32_t v = 0;
      for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) Fail("bad hex digit in dword");
        v = (v << 4) | static_cast<uint32_t>(d);
      }
      entry.value.type = kRegDword;
      entry.value.dword = v;
      return entry;
    }
    if (rest.substr(0, 3) == "hex") {
      uint32_t type = kRegBinary;
      rest.remove_prefix(3);
      if (!rest.empty() && rest.front() == '(') {
        const size_t close = rest.find(')');
        // close must be between 2 and 9, which allows 1 to 8 hex digits. hex(7) gives close 2 and
        // type 7, and "hex()" is refused.
        if (close == std::string_view::npos || close == 1 || close > 9) Fail("bad hex(type)");
        type = 0;
        for (char c : rest.substr(1, close - 1)) {
          const int d = HexDigitValue(c);
          if (d < 0) Fail("bad hex(type)");
          type = (type << 4) | static_cast<uint32_t>(d);
        }
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') Fail("expected ':' after hex");
      rest.remove_prefix(1);
      SetFromHex(entry.value, type, ParseHexList(rest));
      return entry;
    }
    Fail("unrecognised value data");
  }

  // A trailing comma or an empty token between commas fails. "00,ff" traces to tokens 00 and ff,
  // giving bytes 0 and 255.
  std::vector<uint8_t> ParseHexList(std::string_view rest) {
    // A long list continues on the next line after a trailing backslash.
    std::string joined;
    std::string_view chunk = TrimBlanks(rest);
    while (!chunk.empty() && chunk.back() == '\\') {
      chunk.remove_suffix(1);
      joined += chunk;
      std::string_view next;
      // Reading on advances the reader, so later errors report the continuation line's number.
      if (!reader_.Next(next)) Fail("hex list continues past the end of the text");
      chunk = TrimBlanks(next);
    }
    joined += chunk;
    std::vector<uint8_t> bytes;
    // "hex:" with nothing after it is valid and gives zero bytes.
    if (TrimBlanks(joined).empty()) return bytes;
    size_t start = 0;
    while (start <= joined.size()) {
      size_t end = joined.find(',', start);
      if (end == std::string::npos) end = joined.size();
      const std::string_view token = TrimBlanks(std::string_view(joined).substr(start, end - start));
      if (token.empty() || token.size() > 2) Fail("a byte of a hex list needs one or two hex digits");
      int v = 0;
      for (char c : token) {
        const int d = HexDigitValue(c);
        if (d < 0) Fail("bad hex digit");
        v = v * 16 + d;
      }
      bytes.push_back(static_cast<uint8_t>(v));
      start = end + 1;
    }
    return bytes;
  }

  // kRegSz bytes are decoded as UTF-16LE and end at the first NUL. kRegDword needs exactly 4 bytes
  // read low byte first, so 01,00,00,00 gives 1. Every other type keeps its raw bytes.
  void SetFromHex(RegValue& value, uint32_t type, std::vector<uint8_t> bytes) {
    value.type = type;
    if (type == kRegSz) {
      value.text = TextFromUtf16Bytes(bytes);
    } else if (type == kRegDword) {
      if (bytes.size() != 4) Fail("hex(4) data must be 4 bytes");
      // bytes[3] is widened to uint32_t before the shift by 24, so the top bit lands in an
      // unsigned value.
      value.dword = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (uint32_t{bytes[3]} << 24);
    } else {
      value.bytes = std::move(bytes);
    }
  }

  LineReader reader_;
  // A reference: the parser must not outlive the caller's source string.
  const std::string& source_;
};

}  // namespace

// --- names ---------------------------------------------------------------------------------

const char* RootKeyName(HKEY root) {
  // Linear scan over kRoots, returning the long spelling.
  for (const auto& r : kRoots) {
    if (r.root == root) return r.full;
  }
  return "HKEY_UNKNOWN";
}

const char* RootKeyShortName(HKEY root) {
  for (const auto& r : kRoots) {
    if (r.root == root) return r.brief;
  }
  return "HKUNKNOWN";
}

// Case-insensitive and accepts either spelling, so "hkcu" and "HKEY_CURRENT_USER" both give
// HKEY_CURRENT_USER.
bool ParseRootKeyName(std::string_view name, HKEY& root) {
  for (const auto& r : kRoots) {
    if (EqualsNoCase(name, r.full) || EqualsNoCase(name, r.brief)) {
      root = r.root;
      return true;
    }
  }
  return false;
}

bool SplitRootedKeyPath(std::string_view path, HKEY& root, std::string& rest) {
  const size_t slash = path.find('\\');
  // Without a backslash, substr takes the whole text as the root name.
  if (!ParseRootKeyName(path.substr(0, slash), root)) return false;
  rest = slash == std::string_view::npos ? std::string() : detail::NormalizeKeyPath(path.substr(slash + 1));
  return true;
}

// The message reads source:line: reason, while the source and line stay available separately.
ERegistryParseError::ERegistryParseError(std::string source, int line, const std::string& reason)
    : ERegistryException(source + ":" + std::to_string(line) + ": " + reason),
      source_(std::move(source)),
      line_(line) {}

// --- values --------------------------------------------------------------------------------

RegValue RegValue::String(std::string name, std::string text) {
  RegValue v;
  v.name = std::move(name);
  v.type = kRegSz;
  v.text = CutAtNul(std::move(text));
  return v;
}

RegValue RegValue::Dword(std::string name, uint32_t value) {
  RegValue v;
  v.name = std::move(name);
  v.type = kRegDword;
  v.dword = value;
  return v;
}

RegValue RegValue::Binary(std::string name, std::vector<uint8_t> data) {
  RegValue v;
  v.name = std::move(name);
  v.type = kRegBinary;
  v.bytes = std::move(data);
  return v;
}

// Any type code not listed, such as one read from hex(N) data, maps to Unknown.
RegDataType RegValue::DataType() const {
  switch (type) {
    case kRegNone: return RegDataType::None;
    case kRegSz: return RegDataType::String;
    case kRegExpandSz: return RegDataType::ExpandString;
    case kRegBinary: return RegDataType::Binary;
    case kRegDword: return RegDataType::Integer;
    default: return RegDataType::Unknown;
  }
}

// Strings are counted as their UTF-16 bytes including the terminator. A dword is always 4. Every
// other type is its byte count.
int RegValue::DataSize() const {
  if (type == kRegSz) return static_cast<int>(Utf16Bytes(text).size());
  if (type == kRegDword) return 4;
  return static_cast<int>(bytes.size());
}

// Compares only the field the type uses. Names are not compared.
bool RegValue::SameData(const RegValue& other) const {
  if (type != other.type) return false;
  if (type == kRegSz) return text == other.text;
  if (type == kRegDword) return dword == other.dword;
  return bytes == other.bytes;
}

// --- keys ----------------------------------------------------------------------------------

RegKey* RegKey::FindSubKey(std::string_view name) {
  // Case-insensitive linear scan. Both sides are folded with FoldCase.
  const std::string folded = FoldCase(name);
  for (auto& k : subKeys_) {
    if (FoldCase(k->name_) == folded) return k.get();
  }
  return nullptr;
}

const RegKey* RegKey::FindSubKey(std::string_view name) const {
  // Forwards to the non-const overload, which only searches and changes nothing.
  return const_cast<RegKey*>(this)->FindSubKey(name);
}

// An existing match is returned and keeps its spelling. Otherwise the new key goes before the
// first sibling whose folded name sorts higher, so subKeys_ stays in folded order. Adding b to [A,
// C] gives [A, b, C], and FormatRegKey writes keys in this order.
RegKey& RegKey::AddSubKey(std::string_view name) {
  if (RegKey* existing = FindSubKey(name)) return *existing;
  const std::string folded = FoldCase(name);
  auto pos = std::find_if(subKeys_.begin(), subKeys_.end(),
                          [&](const auto& k) { return FoldCase(k->name_) > folded; });
  // insert returns an iterator to the new unique_ptr. The double dereference yields the key it
  // owns.
  return **subKeys_.insert(pos, std::make_unique<RegKey>(std::string(name)));
}

// Erasing the unique_ptr drops the whole subtree below the key.
bool RegKey::RemoveSubKey(std::string_view name) {
  const std::string folded = FoldCase(name);
  for (auto it = subKeys_.begin(); it != subKeys_.end(); ++it) {
    if (FoldCase((*it)->name_) == folded) {
      subKeys_.erase(it);
      return true;
    }
  }
  return false;
}

// A path that is empty or only backslashes yields this key itself.
RegKey* RegKey::Find(std::string_view path) {
  RegKey* key = this;
  for (std::string_view part : detail::SplitKeyPath(path)) {
    key = key->FindSubKey(part);
    if (!key) return nullptr;
  }
  return key;
}

const RegKey* RegKey::Find(std::string_view path) const { return const_cast<RegKey*>(this)->Find(path); }

RegKey& RegKey::Create(std::string_view path) {
  RegKey* key = this;
  // Missing keys along the path are created in sorted place. An empty path returns this key.
  for (std::string_view part : detail::SplitKeyPath(path)) key = &key->AddSubKey(part);
  return *key;
}

RegValue* RegKey::FindValue(std::string_view name) {
  for (auto& v : values_) {
    if (EqualsNoCase(v.name, name)) return &v;
  }
  return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view name) const {
  return const_cast<RegKey*>(this)->FindValue(name);
}

// Replacing keeps the stored spelling and position. Setting COLOR over Color leaves Color in place
// with the new data. A new name is appended, so values_ keeps insertion order.
void RegKey::SetValue(RegValue value) {
  if (RegValue* existing = FindValue(value.name)) {
    value.name = existing->name;
    *existing = std::move(value);
  } else {
    values_.push_back(std::move(value));
  }
}

bool RegKey::RemoveValue(std::string_view name) {
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (EqualsNoCase(it->name, name)) {
      values_.erase(it);
      return true;
    }
  }
  return false;
}

// An empty path returns false, so a key never removes itself. A missing key anywhere along the
// path also returns false.
bool RegKey::RemovePath(std::string_view path) {
  const std::vector<std::string_view> parts = detail::SplitKeyPath(path);
  if (parts.empty()) return false;
  RegKey* parent = this;
  for (size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->FindSubKey(parts[i]);
  return parent && parent->RemoveSubKey(parts.back());
}

// Unlike the lookups, this compares names case-sensitively and values in order. Subkeys are
// compared recursively index by index.
bool RegKey::operator==(const RegKey& other) const {
  if (name_ != other.name_ || values_.size() != other.values_.size() ||
      subKeys_.size() != other.subKeys_.size()) {
    return false;
  }
  for (size_t i = 0; i < values_.size(); ++i) {
    if (values_[i].name != other.values_[i].name || !values_[i].SameData(other.values_[i])) return false;
  }
  for (size_t i = 0; i < subKeys_.size(); ++i) {
    if (!(*subKeys_[i] == *other.subKeys_[i])) return false;
  }
  return true;
}

// --- text ----------------------------------------------------------------------------------

RegText ParseRegText(std::string_view text, const std::string& source) {
  // The registry editor of Windows writes its exports in UTF-16LE behind a byte-order mark.
  if (text.substr(0, 2) == "\xFF\xFE") {
    std::u16string units;  // an odd last byte is dropped
    for (size_t i = 2; i + 1 < text.size(); i += 2)
      units += static_cast<char16_t>(static_cast<uint8_t>(text[i]) | (static_cast<uint8_t>(text[i + 1]) << 8));
    const std::string utf8 = detail::Utf16ToUtf8(units);
    // Parse finishes before returning, so the reader's views into the local utf8 string never
    // outlive it.
    return RegParser(utf8, source).Parse();
  }
  return RegParser(text, source).Parse();
}

// Sections are applied in order, so later ones win. Sections of other roots are skipped here,
// while ParseHive rejects them before calling. Removing a missing key is ignored.
void ApplyRegText(const RegText& text, HKEY root, RegKey& tree) {
  for (const RegTextSection& section : text.sections) {
    if (section.root != root) continue;
    if (section.deleteKey) {
      tree.RemovePath(section.path);
      continue;
    }
    // A section with no entries still creates its key. An empty path applies the values to the
    // tree itself.
    RegKey& key = tree.Create(section.path);
    for (const RegTextEntry& entry : section.entries) {
      if (entry.deleteValue) {
        key.RemoveValue(entry.value.name);
      } else {
        key.SetValue(entry.value);
      }
    }
  }
}

std::string FormatRegValue(const RegValue& value) {
  // An empty name is written as '@', which is how ParseValueLine reads back the default value.
  std::string line = value.name.empty() ? "@" : QuoteRegString(value.name);
  line += '=';
  if (value.type == kRegSz) {
    if (NeedsHexForm(value.text)) {
      // Line breaks and other control characters cannot stand in a quoted string.
      line += "hex(1):";
      AppendHexBytes(line, Utf16Bytes(value.text));
    } else {
      line += QuoteRegString(value.text);
    }
  } else if (value.type == kRegDword) {
    char buf[16];
    // Always eight lowercase digits, so 255 becomes dword:000000ff.
    std::snprintf(buf, sizeof buf, "dword:%08x", value.dword);
    line += buf;
  } else {
    if (value.type == kRegBinary) {
      line += "hex:";
    } else {
      char buf[24];
      // The type is written in hex, matching how ParseValueLine reads hex(N). Type 7 becomes
      // hex(7):.
      std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
      line += buf;
    }
    AppendHexBytes(line, value.bytes);
  }
  return line;
}

void FormatRegKey(const RegKey& key, const std::string& fullPath, std::string& out) {
  // A root key gets a section only for values of its own.
  const bool isRoot = fullPath.find('\\') == std::string::npos;
  // Subkeys always get a section, even with no values, so empty keys survive a round trip through
  // ParseHive.
  if (!isRoot || !key.Values().empty()) {
    out += '[';
    out += fullPath;
    out += "]\n";
    for (const RegValue& v : key.Values()) {
      out += FormatRegValue(v);
      out += '\n';
    }
    out += '\n';
  }
  // Depth first, in the folded order AddSubKey keeps.
  for (const auto& sub : key.SubKeys()) FormatRegKey(*sub, fullPath + "\\" + sub->Name(), out);
}

std::string FormatHive(const RegKey& tree, HKEY root) {
  // Starting with the header and a blank line lets ParseHive read the text back.
  std::string out = kRegFileHeader;
  out += "\n\n";
  FormatRegKey(tree, RootKeyName(root), out);
  return out;
}

}  // namespace platform
