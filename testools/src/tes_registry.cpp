/*
 * Reads and writes values of the product's keys below HKEY_LOCAL_MACHINE. Each call builds its own
 * Registry object, opens the key and falls back to the caller's default when the key or value is
 * absent. All accesses run inside WithRegistryErrors.
 */
#include "testools/tes_registry.h"

namespace testools {

namespace {

// Opens `path` read-only; false when the key is missing or the value absent.
bool OpenValue(platform::Registry& registry, const std::string& path, const std::string& name) {
  return registry.OpenKeyReadOnly(path) && registry.ValueExists(name);
}

}  // namespace

// No open key is shared between calls, because each read builds a fresh registry object. A missing
// key or value returns `defaultValue`.
int32_t TTesRegistry::ReadIntegerValue(const std::string& subkey, const std::string& name, int32_t defaultValue) const {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    return OpenValue(registry, KeyPath(subkey), name) ? registry.ReadInteger(name) : defaultValue;
  });
}

bool TTesRegistry::ReadBoolValue(const std::string& subkey, const std::string& name, bool defaultValue) const {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    // Any nonzero integer reads as true.
    return OpenValue(registry, KeyPath(subkey), name) ? registry.ReadInteger(name) != 0 : defaultValue;
  });
}

std::string TTesRegistry::ReadStringValue(const std::string& subkey, const std::string& name,
                                          const std::string& defaultValue) const {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    return OpenValue(registry, KeyPath(subkey), name) ? registry.ReadString(name) : defaultValue;
  });
}

void TTesRegistry::WriteStringValue(const std::string& subkey, const std::string& name, const std::string& text) const {
  WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    // Nothing is written when the key does not open.
    if (registry.OpenKey(KeyPath(subkey), true)) registry.WriteString(name, text);
  });
}

// Looks the number up as a decimal value name under the product key. `text` is left unchanged when
// the result is false.
bool ParIdIndexOf(int32_t number, std::string& text) {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    const std::string name = std::to_string(number);
    if (!OpenValue(registry, kProductKey, name)) return false;
    text = registry.ReadString(name);
    return true;
  });
}

// A missing value counts as support.
bool ThereIsICRSupport() { return TTesRegistry(kProductKey).ReadBoolValue(kConfigSubkey, kSupportsIcrValue, true); }

}  // namespace testools
