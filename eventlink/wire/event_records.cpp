/*
 * Turns event and data records into fixed-length Variant arrays and reads them back, one encoder
 * and one parser per record type. Each parser first checks the array's shape with
 * IsZeroBasedArrayOf. It then reads the elements in the same order the encoder wrote them and
 * catches any conversion exception as a plain failure. The event array holds 10 elements and the
 * data array 11.
 */
#include "eventlink/wire/event_records.h"

#include <exception>

#include "eventlink/wire/text_conversion.h"

namespace eventlink {

namespace {
// True only for a one-dimensional array indexed 0..count-1, so for count 10 the high bound must be
// 9.
bool IsZeroBasedArrayOf(const Variant& value, int32_t count) {
  return value.IsArray() && value.Dimensions() == 1 && value.LowBound() == 0 &&
         value.HighBound() == count - 1;
}
}  // namespace

Variant EventToArray(const TEvRecord& event) {
  std::vector<Variant> items;
  items.reserve(10);
  items.push_back(Variant::Integer(event.EvCode));
  items.push_back(Variant::Integer(event.Key1));
  items.push_back(Variant::Integer(event.Key2));
  items.push_back(Variant::Integer(event.Key3));
  items.push_back(Variant::Integer(event.Key4));
  items.push_back(Variant::Integer(event.Key5));
  items.push_back(Variant::Date(event.Time1));
  items.push_back(Variant::Date(event.Time2));
  items.push_back(Variant::Date(event.Time3));
  // The text is cut here so that its wire form fits kEventTextMax bytes.
  items.push_back(Variant::String(CutToWireLength(event.Text, kEventTextMax)));
  return Variant::ArrayOf(std::move(items));
}

// On false, `event` may already hold some fields from elements read before the failing one.
bool ParseEventArray(const Variant& value, TEvRecord& event) {
  if (!IsZeroBasedArrayOf(value, 10)) return false;
  try {
    event.EvCode = value.At(0).AsInteger();
    event.Key1 = value.At(1).AsInteger();
    event.Key2 = value.At(2).AsInteger();
    event.Key3 = value.At(3).AsInteger();
    event.Key4 = value.At(4).AsInteger();
    event.Key5 = value.At(5).AsInteger();
    event.Time1 = value.At(6).AsDateTime();
    event.Time2 = value.At(7).AsDateTime();
    event.Time3 = value.At(8).AsDateTime();
    event.Text = value.At(9).AsString();
    // size() counts UTF-8 bytes, so a text within the limit skips the cut.
    if (event.Text.size() > kEventTextMax) event.Text = CutToWireLength(event.Text, kEventTextMax);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The 64-bit DataCode goes out as two 32-bit halves, low first; 0x100000005 becomes 5 then 1. The
// keys are written in the order Key1, Key3, Key2, Key4, and ParseDataArray reads them back in that
// same order.
Variant DataToArray(const TDataRecord& data) {
  const auto code = static_cast<uint64_t>(data.DataCode);
  std::vector<Variant> items;
  items.reserve(11);
  items.push_back(Variant::Integer(static_cast<int32_t>(static_cast<uint32_t>(code))));
  items.push_back(Variant::Integer(static_cast<int32_t>(static_cast<uint32_t>(code >> 32))));
  items.push_back(Variant::Integer(data.Key1));
  items.push_back(Variant::Integer(data.Key3));
  items.push_back(Variant::Integer(data.Key2));
  items.push_back(Variant::Integer(data.Key4));
  items.push_back(Variant::Date(data.Time1));
  items.push_back(Variant::Date(data.Time2));
  items.push_back(Variant::Double(data.Value1));
  items.push_back(Variant::Double(data.Value2));
  items.push_back(Variant::Integer(data.Tag));
  return Variant::ArrayOf(std::move(items));
}

bool ParseDataArray(const Variant& value, TDataRecord& data) {
  if (!IsZeroBasedArrayOf(value, 11)) return false;
  try {
    const auto low = static_cast<uint32_t>(value.At(0).AsInteger());
    const auto high = static_cast<uint32_t>(value.At(1).AsInteger());
    // Each half is taken as unsigned before joining so that a negative low half does not spread
    // sign bits into the high half; -1 arrives as two -1 halves and rebuilds to -1.
    data.DataCode = static_cast<int64_t>((uint64_t(high) << 32) | low);
    data.Key1 = value.At(2).AsInteger();
    data.Key3 = value.At(3).AsInteger();
    data.Key2 = value.At(4).AsInteger();
    data.Key4 = value.At(5).AsInteger();
    data.Time1 = value.At(6).AsDateTime();
    data.Time2 = value.At(7).AsDateTime();
    data.Value1 = value.At(8).AsDouble();
    data.Value2 = value.At(9).AsDouble();
    data.Tag = value.At(10).AsInteger();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace eventlink
