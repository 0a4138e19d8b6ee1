// Building and reading values from C.
#define EVENTLINK_BUILDING 1
#include <cstdint>
#include <cstring>
#include <string>

#include "EventLink.h"
#include "eventlink/wire/variant.h"

using eventlink::Variant;

namespace {

// No exception may cross into a C caller: a value that cannot be made is answered with NULL.
template <typename Make>
ESVariant* Create(Make&& make) noexcept {
  // Both make and the allocation run inside the try, so a throw from either, such as an array too
  // large for memory, becomes NULL.
  try {
    return new Variant(make());
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" {

ESVariant* ESVariantCreateEmpty(void) { return Create([] { return Variant(); }); }
ESVariant* ESVariantCreateInteger(int32_t value) { return Create([&] { return Variant::Integer(value); }); }
ESVariant* ESVariantCreateDouble(double value) { return Create([&] { return Variant::Double(value); }); }
ESVariant* ESVariantCreateDate(double value) { return Create([&] { return Variant::Date(value); }); }
ESVariant* ESVariantCreateBoolean(bool value) { return Create([&] { return Variant::Boolean(value); }); }
ESVariant* ESVariantCreateString(const char* utf8) {
  // A NULL pointer is taken as empty text and is not read.
  return Create([&] { return Variant::String(utf8 ? utf8 : ""); });
}

// A highBound below lowBound - 1 is raised to it, so bounds 5 and 2 become 5 and 4, an array with
// zero elements. The assignment runs only when lowBound - 1 is above the int32 minimum, so it
// stays in range.
ESVariant* ESVariantCreateArray(int32_t lowBound, int32_t highBound) {
  // In 64 bits: lowBound - 1 wraps for the lowest bound.
  if (static_cast<int64_t>(highBound) < static_cast<int64_t>(lowBound) - 1) highBound = lowBound - 1;
  return Create([&] { return Variant::Array(lowBound, highBound); });
}

ESVariant* ESVariantCopy(const ESVariant* value) {
  // Copying NULL yields an empty value.
  return Create([&] { return value ? Variant(*value) : Variant(); });
}
void ESVariantFree(ESVariant* value) { delete value; }

int32_t ESVariantArraySet(ESVariant* array, int32_t index, const ESVariant* item) {
  // Bounds are checked before At is reached, so an index outside them answers -1 and leaves the
  // array untouched. A NULL item stores an empty value.
  if (!array || !array->IsArray() || index < array->LowBound() || index > array->HighBound()) return -1;
  try {
    array->At(index) = item ? *item : Variant();
  } catch (...) {
    return -1;
  }
  return 0;
}

int32_t ESVariantType(const ESVariant* value) {
  // NULL reads as ES_VT_EMPTY.
  return value ? static_cast<int32_t>(value->Type()) : ES_VT_EMPTY;
}

int32_t ESVariantAsInteger(const ESVariant* value, int32_t* out) {
  if (!value || !out) return -1;
  try {
    return value->TryAsInteger(*out) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

// *out is written only when AsDouble returns, and any exception answers -1.
int32_t ESVariantAsDouble(const ESVariant* value, double* out) {
  if (!value || !out) return -1;
  try {
    *out = value->AsDouble();
    return 0;
  } catch (...) {
    return -1;
  }
}

// On success the answer is the full text length, so a caller can pass a NULL buffer to learn it.
// With "hello" and bufferSize 4, three bytes and a NUL are copied and 5 is answered.
int32_t ESVariantAsString(const ESVariant* value, char* buffer, int32_t bufferSize) {
  if (!value) return -1;
  std::string text;
  try {
    text = value->AsString();
  } catch (...) {
    return -1;
  }
  if (buffer && bufferSize > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(bufferSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(text.size());
}

int32_t ESVariantArrayBounds(const ESVariant* value, int32_t* lowBound, int32_t* highBound) {
  if (!value || !value->IsArray()) return -1;
  if (lowBound) *lowBound = value->LowBound();
  if (highBound) *highBound = value->HighBound();
  return 0;
}

const ESVariant* ESVariantArrayItem(const ESVariant* value, int32_t index) {
  if (!value || !value->IsArray() || index < value->LowBound() || index > value->HighBound()) return nullptr;
  // The pointer refers into the array itself, not to a copy.
  return &value->At(index);
}

}  // extern "C"
