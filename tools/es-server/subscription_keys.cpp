/*
 * Takes the element at array index 1 of a control packet and checks its shape before the server
 * uses it. Argument finds that element relative to the packet's own low bound. ReadKeyList,
 * ReadGroup and ReadClientName then return false or an empty optional for an argument of the wrong
 * shape, so a malformed packet changes nothing.
 */
#include "subscription_keys.h"

namespace esserver {

using eventlink::Variant;

namespace {

// Element 1 of a packet, when the packet is an array that has one.
const Variant* Argument(const Variant& packet) {
  if (!packet.IsArray()) return nullptr;
  const auto& items = packet.ArrayData().items;
  // Index 1 is counted from the low bound. With low bound 0 the element is items[1], with low
  // bound 1 it is items[0], and a low bound above 1 gives nothing.
  const int64_t index = 1 - int64_t(packet.LowBound());
  if (index < 0 || index >= static_cast<int64_t>(items.size())) return nullptr;
  return &items[static_cast<size_t>(index)];
}

}  // namespace

bool ReadKeyList(const Variant& packet, size_t count, std::vector<int32_t>& keys) {
  const Variant* list = Argument(packet);
  if (!list || !list->IsArray()) return false;
  const int64_t declared = int64_t(list->HighBound()) - list->LowBound() + 1;
  const auto& items = list->ArrayData().items;
  // Both the declared span and the real number of elements must equal count.
  if (declared != static_cast<int64_t>(count) || items.size() != count) return false;
  keys.clear();
  for (const Variant& item : items) {
    int32_t v = 0;
    if (item.IsArray() || !item.TryAsInteger(v)) return false;
    keys.push_back(v);
  }
  return true;
}

std::optional<int32_t> ReadGroup(const Variant& packet) {
  const Variant* group = Argument(packet);
  int32_t v = 0;
  if (!group || group->IsArray() || !group->TryAsInteger(v)) return std::nullopt;
  return v;
}

std::optional<std::string> ReadClientName(const Variant& packet) {
  const Variant* name = Argument(packet);
  if (!name || name->IsArray() || name->IsNull() || name->IsEmpty()) return std::nullopt;
  try {
    return name->AsString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace esserver
