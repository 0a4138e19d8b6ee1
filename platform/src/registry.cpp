// The registry object: the family's registry class on top of the hive files.
#include "platform/registry.h"

#include <cstring>

#include "registry_case.h"
#include "registry_path.h"

namespace platform {
namespace {

// The three throwers share one exception type and differ only in the message: a stored type the
// read cannot take, a value missing where a read has no empty answer, or a write that was refused
// or could not run.
[[noreturn]] void InvalidType(const std::string& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}
[[noreturn]] void GetFailed(const std::string& name) {
  throw ERegistryException("Failed to get data for '" + name + "'");
}
[[noreturn]] void SetFailed(const std::string& name) {
  throw ERegistryException("Failed to set data for '" + name + "'");
}

// Runs a hive update and answers whether it could run. A hive that does not parse is thrown on,
// so that a damaged file is never mistaken for a missing key; any other registry failure (the
// folder or the lock refused) reads as "not done", as the family's registry class answers.
bool TryUpdate(HiveFile& hive, const std::function<bool(RegKey& tree)>& change) {
  try {
    hive.Update(change);
  } catch (const ERegistryParseError&) {
    throw;
  } catch (const ERegistryException&) {
    return false;
  }
  // True says only that the update ran; the change's own answer is not passed on, so callers
  // record their outcome in captured variables, as DeleteKey does with `deleted`.
  return true;
}

// Answers true when the key already exists as well: the change then returns false, so nothing is
// created, but TryUpdate still reports that the update ran.
bool CreatePath(HiveFile& hive, const std::string& path) {
  return TryUpdate(hive, [&](RegKey& tree) {
    if (tree.Find(path)) return false;
    tree.Create(path);
    return true;
  });
}

}  // namespace

Registry::Registry() : Registry(HKEY_CURRENT_USER) {}
Registry::Registry(HKEY root) : root_(root) {}

// The current path belongs to the old root, so the open key is closed first.
void Registry::SetRootKey(HKEY root) {
  CloseKey();
  root_ = root;
}

// A path is taken from the root when no key is open or when it starts with a backslash; otherwise
// it hangs below the open key. For example, with "Software\App" open, "Sub" resolves to the
// normalized "Software\App\Sub", while "\Other" resolves to "Other".
std::string Registry::ResolvePath(const std::string& key) const {
  if (!open_ || (!key.empty() && key.front() == '\\')) return detail::NormalizeKeyPath(key);
  return detail::NormalizeKeyPath(currentPath_ + "\\" + key);
}

// Needs a writable hive even when the key exists. CreatePath runs only when the key is missing and
// canCreate is set. On failure, the previously open key stays open.
bool Registry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = ResolvePath(key);
  HiveFile hive(root_);
  if (!hive.Writable()) return false;
  const bool exists = hive.Load().Find(path) != nullptr || (canCreate && CreatePath(hive, path));
  if (!exists) return false;
  open_ = true;
  readOnly_ = false;
  currentPath_ = path;
  return true;
}

// Does not need a writable hive; readOnly_ makes WriteValue throw and DeleteValue answer false
// until another key is opened.
bool Registry::OpenKeyReadOnly(const std::string& key) {
  const std::string path = ResolvePath(key);
  if (!HiveFile(root_).Load().Find(path)) return false;
  open_ = true;
  readOnly_ = true;
  currentPath_ = path;
  return true;
}

void Registry::CloseKey() {
  open_ = false;
  readOnly_ = false;
  currentPath_.clear();
}

bool Registry::KeyExists(const std::string& key) {
  return HiveFile(root_).Load().Find(ResolvePath(key)) != nullptr;
}

bool Registry::CreateKey(const std::string& key) {
  const std::string path = ResolvePath(key);
  HiveFile hive(root_);
  return hive.Writable() && CreatePath(hive, path);
}

bool Registry::DeleteKey(const std::string& key) {
  const std::string path = ResolvePath(key);
  // An empty resolved path names the root itself.
  if (path.empty()) return false;  // a root cannot be deleted
  HiveFile hive(root_);
  if (!hive.Writable()) return false;
  bool deleted = false;
  const bool ran = TryUpdate(hive, [&](RegKey& tree) {
    deleted = tree.RemovePath(path);
    return deleted;
  });
  return ran && deleted;
}

bool Registry::HasSubKeys() { return !GetKeyNames().empty(); }

// Each call loads the hive afresh. If the open key has been deleted since it was opened, the
// answer is empty rather than an error.
std::vector<std::string> Registry::GetKeyNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  const RegKey tree = HiveFile(root_).Load();
  if (const RegKey* key = tree.Find(currentPath_)) {
    for (const auto& sub : key->SubKeys()) names.push_back(sub->Name());
  }
  return names;
}

std::vector<std::string> Registry::GetValueNames() {
  std::vector<std::string> names;
  if (!open_) return names;
  const RegKey tree = HiveFile(root_).Load();
  if (const RegKey* key = tree.Find(currentPath_)) {
    for (const RegValue& v : key->Values()) names.push_back(v.name);
  }
  return names;
}

// The pointer points into `tree`, so callers keep the loaded tree in a local for as long as they
// use the value.
const RegValue* Registry::LoadValue(const RegKey& tree, const std::string& name) const {
  if (!open_) return nullptr;
  const RegKey* key = tree.Find(currentPath_);
  return key ? key->FindValue(name) : nullptr;
}

bool Registry::ValueExists(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  return LoadValue(tree, name) != nullptr;
}

RegDataType Registry::GetDataType(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  const RegValue* v = LoadValue(tree, name);
  return v ? v->DataType() : RegDataType::Unknown;
}

int Registry::GetDataSize(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  const RegValue* v = LoadValue(tree, name);
  return v ? v->DataSize() : -1;
}

// A missing value reads as an empty string, not a throw. Expandable strings are decoded from their
// bytes as little-endian UTF-16 with trailing NUL units dropped: for example, bytes 41 00 42 00 00
// 00 become "AB". Any other type throws.
std::string Registry::ReadString(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  const RegValue* v = LoadValue(tree, name);
  if (!v) return {};
  if (v->type == kRegSz) return v->text;
  if (v->type == kRegExpandSz) {
    std::u16string units;
    for (size_t i = 0; i + 1 < v->bytes.size(); i += 2) {
      units += static_cast<char16_t>(v->bytes[i] | (v->bytes[i + 1] << 8));
    }
    while (!units.empty() && units.back() == 0) units.pop_back();
    return detail::Utf16ToUtf8(units);
  }
  InvalidType(name);
}

// Unlike ReadString, a missing value throws. The stored DWORD is reinterpreted as signed, so
// 0xFFFFFFFF reads as -1.
int32_t Registry::ReadInteger(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  const RegValue* v = LoadValue(tree, name);
  if (!v) GetFailed(name);
  if (v->type != kRegDword) InvalidType(name);
  return static_cast<int32_t>(v->dword);
}

bool Registry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

std::vector<uint8_t> Registry::ReadBinaryData(const std::string& name) {
  const RegKey tree = HiveFile(root_).Load();
  const RegValue* v = LoadValue(tree, name);
  if (!v) return {};
  // String and DWORD values are refused; every other type hands back its raw bytes.
  if (v->type == kRegSz || v->type == kRegExpandSz || v->type == kRegDword) InvalidType(name);
  return v->bytes;
}

int Registry::ReadBinaryData(const std::string& name, void* buffer, int bufSize) {
  const std::vector<uint8_t> data = ReadBinaryData(name);
  // A buffer that is too small throws InvalidType; a missing value copies nothing and returns 0.
  if (static_cast<int>(data.size()) > bufSize) InvalidType(name);
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return static_cast<int>(data.size());
}

// Throws when no key is open, when the key was opened read-only, when the hive cannot be written,
// or when the key has gone. Writing data identical to what is stored changes nothing and does not
// throw.
void Registry::WriteValue(RegValue value) {
  const std::string name = value.name;
  if (!open_ || readOnly_) SetFailed(name);
  HiveFile hive(root_);
  if (!hive.Writable()) SetFailed(name);
  bool keyFound = true;
  const bool ran = TryUpdate(hive, [&](RegKey& tree) {
    RegKey* key = tree.Find(currentPath_);
    keyFound = key != nullptr;  // false: deleted since it was opened
    if (!keyFound) return false;
    if (const RegValue* old = key->FindValue(name); old && old->SameData(value)) return false;
    key->SetValue(std::move(value));
    return true;
  });
  if (!ran || !keyFound) SetFailed(name);
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  WriteValue(RegValue::String(name, value));
}

// A negative number is stored as its unsigned bit pattern: -1 becomes 0xFFFFFFFF, which
// ReadInteger turns back into -1.
void Registry::WriteInteger(const std::string& name, int32_t value) {
  WriteValue(RegValue::Dword(name, static_cast<uint32_t>(value)));
}

void Registry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void Registry::WriteBinaryData(const std::string& name, const void* data, int size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A negative size stores an empty binary value.
  WriteValue(RegValue::Binary(name, std::vector<uint8_t>(bytes, bytes + (size > 0 ? size : 0))));
}

void Registry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& data) {
  WriteValue(RegValue::Binary(name, data));
}

// Unlike the writers, every failure here answers false instead of throwing, including a missing
// value.
bool Registry::DeleteValue(const std::string& name) {
  if (!open_ || readOnly_) return false;
  HiveFile hive(root_);
  if (!hive.Writable()) return false;
  bool deleted = false;
  const bool ran = TryUpdate(hive, [&](RegKey& tree) {
    RegKey* key = tree.Find(currentPath_);
    deleted = key && key->RemoveValue(name);
    return deleted;
  });
  return ran && deleted;
}

}  // namespace platform
