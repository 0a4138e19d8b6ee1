#pragma once
// TTesRegistry: reads and writes values below a base key of HKEY_LOCAL_MACHINE. Every call
// opens its key, does its work and closes it again; a key or value that is missing gives the
// caller's default. A value of another type than the one read raises ERegistryException.
#include <cstdint>
#include <string>

#include "TesTools.h"
#include "platform/registry.h"

namespace testools {

// The product's key and the keys below it that the library reads.
inline constexpr const char* kProductKey = "Software\\Korvex\\TessaroSys";
inline constexpr const char* kConfigSubkey = "Config";
inline constexpr const char* kSupportsIcrValue = "TSRSupportsICR!";
inline constexpr const char* kBldKey = "Software\\Korvex\\TessaroSys\\BLD";
inline constexpr const char* kPortsKey = "Software\\Korvex\\TessaroSys\\ComServer\\Ports";
inline constexpr const char* kStatusesKey = "Software\\Korvex\\TessaroSys\\Statuses";

class TTesRegistry {
 public:
  explicit TTesRegistry(std::string baseKey) : baseKey_(std::move(baseKey)) {}

  int32_t ReadIntegerValue(const std::string& subkey, const std::string& name, int32_t defaultValue) const;
  bool ReadBoolValue(const std::string& subkey, const std::string& name, bool defaultValue) const;
  std::string ReadStringValue(const std::string& subkey, const std::string& name,
                              const std::string& defaultValue) const;
  // Creates the key when missing; does nothing when it cannot be opened or created.
  void WriteStringValue(const std::string& subkey, const std::string& name, const std::string& text) const;

 private:
  std::string KeyPath(const std::string& subkey) const { return baseKey_ + "\\" + subkey; }
  std::string baseKey_;
};

// Runs `f`, raising the library's ERegistryException in place of the platform's.
template <typename F>
auto WithRegistryErrors(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const platform::ERegistryException& e) {
    throw ERegistryException(e.what());
  }
}

// The parameter value named by the number in decimal ("7", never "07"); false when absent.
bool ParIdIndexOf(int32_t number, std::string& text);
bool ThereIsICRSupport();

}  // namespace testools

