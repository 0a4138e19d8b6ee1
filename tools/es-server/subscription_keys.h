#pragma once
// Reads the arguments of the control packets a client sends: key lists, group numbers and its
// name. Any shape the packet may have arrives here, so nothing is assumed about bounds or types.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "eventlink/wire/variant.h"

namespace esserver {

// Element 1 of `packet` as exactly `count` integers, or false. Bounds are counted in 64 bits:
// a header whose bounds wrap in 32-bit arithmetic may hold no elements at all.
bool ReadKeyList(const eventlink::Variant& packet, size_t count, std::vector<int32_t>& keys);
// Element 1 of `packet` as one integer.
std::optional<int32_t> ReadGroup(const eventlink::Variant& packet);
// Element 1 of `packet` as a name: any scalar becomes text; arrays, null and empty give none.
std::optional<std::string> ReadClientName(const eventlink::Variant& packet);

}  // namespace esserver
