/*
 * Implements a tagged value that holds one of several kinds in 16 bytes: integers and booleans in
 * int_, floating and date values in double_, text through a heap string and arrays through a heap
 * VariantArray. Copying deep-copies the heap part, while moving hands the pointer over and leaves
 * the source Empty. Release frees the heap part. Factories set the kind and payload. The As
 * conversions follow the source kind and throw EVariantTypeCastError through CastFailure when a
 * value cannot be converted.
 */
#include "eventlink/wire/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/text.h"

namespace eventlink {

static_assert(sizeof(Variant) == 16, "decoded arrays are budgeted at 16 bytes per element");

namespace {

// The message names the source kind only by its numeric code.
[[noreturn]] void CastFailure(VarType from, const char* to) {
  throw EVariantTypeCastError("Could not convert variant of type (" +
                              std::to_string(static_cast<int>(from)) + ") into type (" + to + ")");
}

// Accepts surrounding blanks and one leading '+', then requires from_chars to consume the rest: "
// +42 " gives 42, while "4 2", "" and values beyond int64 fail.
bool ParseInteger(std::string_view text, int64_t& out) {
  text = platform::TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Both decimal separators are accepted: texts come from Russian-locale peers as well.
bool ParseFloat(std::string_view text, double& out) {
  text = platform::TrimBlanks(text);
  // Commas become points, so "1,5" gives 1.5, but "1,000.5" becomes "1.000.5" and fails because
  // not all of it is consumed.
  std::string copy(text);
  for (char& c : copy)
    if (c == ',') c = '.';
  std::string_view s = copy;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  // The first character after an optional minus must be a digit or a point, which rejects inf and
  // nan that from_chars would accept; overflow is refused by from_chars' error and by isfinite.
  const char first = s.front() == '-' && s.size() > 1 ? s[1] : s.front();
  if (!(first == '.' || (first >= '0' && first <= '9'))) return false;  // no "inf" or "nan"
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// The runtime rounds half to even.
bool RoundToInt64(double value, int64_t& out) {
  if (!std::isfinite(value)) return false;
  // nearbyint follows the current rounding mode, nearest-even by default: 2.5 gives 2 and 3.5
  // gives 4.
  const double r = std::nearbyint(value);
  // 2^63 itself does not fit int64, so the upper bound is exclusive while -2^63 is allowed.
  if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return false;
  out = static_cast<int64_t>(r);
  return true;
}

std::string FormatDouble(double value) {
  char text[40];
  // Fifteen significant digits: 0.1 prints as 0.1 and 1e20 as 1e+20.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string FormatDate(platform::DateTime value) {
  int y, mo, d, h, mi, s, ms;
  platform::DecodeDate(value, y, mo, d);
  platform::DecodeTime(value, h, mi, s, ms);
  char text[48];
  // Milliseconds do not count as a time, so a value with only milliseconds prints as a bare date.
  const bool hasTime = h != 0 || mi != 0 || s != 0;
  // A zero whole-day part with a time prints the time alone; without a time part the date is
  // printed, even for day zero.
  if (std::trunc(value) == 0 && hasTime) {
    std::snprintf(text, sizeof text, "%d:%02d:%02d", h, mi, s);
  } else if (hasTime) {
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d:%02d", d, mo, y, h, mi, s);
  } else {
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", d, mo, y);
  }
  return text;
}

bool IsIntegerKind(VarType t) {
  switch (t) {
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Heap kinds get their own copy, so two Variants never share a string or an array.
Variant::Variant(const Variant& other) : type_(other.type_) {
  if (type_ == VarType::Array)
    array_ = new VariantArray(*other.array_);
  else if (IsHeapKind())
    string_ = new std::string(*other.string_);
  else
    int_ = other.int_;
}

Variant::Variant(Variant&& other) noexcept { StealFrom(other); }

// Copy first, then move-assign: if the copy throws, *this keeps its old value.
Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Frees the current payload before taking the other's; the self check keeps a self-move from
// freeing what it would take.
Variant& Variant::operator=(Variant&& other) noexcept {
  if (this != &other) {
    Release();
    StealFrom(other);
  }
  return *this;
}

void Variant::Release() noexcept {
  if (type_ == VarType::Array)
    delete array_;
  else if (IsHeapKind())
    delete string_;
  type_ = VarType::Empty;
  int_ = 0;
}

// Does not free this Variant's own payload, so callers Release first or call it on a fresh object.
void Variant::StealFrom(Variant& other) noexcept {
  type_ = other.type_;
  int_ = other.int_;  // copies whichever member is active, pointers included
  other.type_ = VarType::Empty;
  other.int_ = 0;
}

const std::string& Variant::RawString() const {
  static const std::string kNone;
  // Any other kind gets a shared empty string rather than an error.
  return type_ == VarType::String || type_ == VarType::OleStr ? *string_ : kNone;
}

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

// Each integer factory stores its value widened into int_ and tags it with the kind of the same
// name.
#define EVENTLINK_INT_FACTORY(Name, CType)   \
  Variant Variant::Name(CType value) {       \
    Variant v;                               \
    v.type_ = VarType::Name;                 \
    v.int_ = value;                          \
    return v;                                \
  }
EVENTLINK_INT_FACTORY(Smallint, int16_t)
EVENTLINK_INT_FACTORY(Integer, int32_t)
EVENTLINK_INT_FACTORY(Byte, uint8_t)
EVENTLINK_INT_FACTORY(Int64, int64_t)
EVENTLINK_INT_FACTORY(Word, uint16_t)
EVENTLINK_INT_FACTORY(LongWord, uint32_t)
EVENTLINK_INT_FACTORY(ShortInt, int8_t)
#undef EVENTLINK_INT_FACTORY

Variant Variant::Boolean(bool value) {
  Variant v;
  v.type_ = VarType::Boolean;
  // Stored as 1 or 0, but AsInt64 and AsDouble present true as -1.
  v.int_ = value ? 1 : 0;
  return v;
}

Variant Variant::Single(float value) {
  Variant v;
  v.type_ = VarType::Single;
  // The float is widened to double when stored.
  v.double_ = value;
  return v;
}

Variant Variant::Double(double value) {
  Variant v;
  v.type_ = VarType::Double;
  v.double_ = value;
  return v;
}

// The amount is taken in ten-thousandths: 12345 stands for 1.2345.
Variant Variant::CurrencyScaled(int64_t tenThousandths) {
  Variant v;
  v.type_ = VarType::Currency;
  v.int_ = tenThousandths;
  return v;
}

Variant Variant::Date(platform::DateTime value) {
  Variant v;
  v.type_ = VarType::Date;
  v.double_ = value;
  return v;
}

Variant Variant::String(std::string utf8) {
  Variant v;
  v.string_ = new std::string(std::move(utf8));
  v.type_ = VarType::String;
  return v;
}

Variant Variant::WideString(std::string utf8) {
  // Same UTF-8 storage as String; only the kind differs.
  Variant v = String(std::move(utf8));
  v.type_ = VarType::OleStr;
  return v;
}

Variant Variant::Array(int32_t lowBound, int32_t highBound, uint16_t elementType) {
  Variant v;
  v.array_ = new VariantArray();
  v.type_ = VarType::Array;
  v.array_->elementType = elementType;
  v.array_->lowBound = lowBound;
  v.array_->highBound = highBound;
  // Counted in 64 bits so bounds near the int32 limits cannot overflow. Low 1 and high 3 give
  // three items, and high below low leaves the array empty.
  const int64_t count = int64_t(highBound) - lowBound + 1;
  if (count > 0) v.array_->items.resize(static_cast<size_t>(count));
  return v;
}

Variant Variant::ArrayOf(std::vector<Variant> items) {
  Variant v;
  v.array_ = new VariantArray();
  v.type_ = VarType::Array;
  v.array_->highBound = static_cast<int32_t>(items.size()) - 1;
  v.array_->items = std::move(items);
  return v;
}

Variant Variant::MultiDimArray(uint16_t dimensions) {
  // Starts empty with bounds 0 and -1, and only the dimension count differs; the codec refuses any
  // count but one.
  Variant v = Array(0, -1);
  v.array_->dimensions = dimensions;
  return v;
}

const Variant& Variant::At(int32_t index) const {
  // Checks the item count as well as the bounds, so bounds that no longer match the items throw
  // instead of reading past the vector. With low 1, index 3 reads items[2].
  if (type_ != VarType::Array || index < array_->lowBound || index > array_->highBound ||
      static_cast<size_t>(int64_t(index) - array_->lowBound) >= array_->items.size())
    throw std::out_of_range("variant array index out of bounds");
  return array_->items[static_cast<size_t>(int64_t(index) - array_->lowBound)];
}

Variant& Variant::At(int32_t index) {
  // Reuses the const overload's checks and casts its result back.
  return const_cast<Variant&>(static_cast<const Variant&>(*this).At(index));
}

int64_t Variant::AsInt64() const {
  int64_t out = 0;
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::Boolean:
      return int_ ? -1 : 0;  // the runtime's True is all bits set
    case VarType::Currency: {
      // Currency is unscaled before rounding: 25000 gives 2 and 35000 gives 4.
      if (RoundToInt64(static_cast<double>(int_) / 10000.0, out)) return out;
      break;
    }
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      if (RoundToInt64(double_, out)) return out;
      break;
    case VarType::String:
    case VarType::OleStr: {
      // Integer text is tried first so large values keep full precision. Only then is the text
      // read as a float and rounded, so "2,5" gives 2.
      if (ParseInteger(*string_, out)) return out;
      double d;
      if (ParseFloat(*string_, d) && RoundToInt64(d, out)) return out;
      break;
    }
    default:
      // Null, Array and any kind not listed fall through to the cast error.
      if (IsIntegerKind(type_)) return int_;
      break;
  }
  CastFailure(type_, "Integer");
}

// Turns only cast errors into false; other exceptions still propagate.
bool Variant::TryAsInteger(int32_t& out) const {
  try {
    out = AsInteger();
    return true;
  } catch (const EVariantTypeCastError&) {
    return false;
  }
}

int32_t Variant::AsInteger() const {
  const int64_t v = AsInt64();
  // A value outside the int32 range also counts as a failed cast, reported with the source kind.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    CastFailure(type_, "Integer");
  return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
  switch (type_) {
    case VarType::Empty:
      return 0;
    case VarType::Boolean:
      return int_ ? -1 : 0;
    case VarType::Currency:
      return static_cast<double>(int_) / 10000.0;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return double_;
    case VarType::String:
    case VarType::OleStr: {
      double d;
      if (ParseFloat(*string_, d)) return d;
      break;
    }
    default:
      if (IsIntegerKind(type_)) return static_cast<double>(int_);
      break;
  }
  CastFailure(type_, "Double");
}

bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::Empty:
      return false;
    case VarType::String:
    case VarType::OleStr: {
      const std::string_view t = platform::TrimBlanks(*string_);
      // Sets bit 0x20 of each character and compares with a lower-case word, so TRUE and True both
      // match.
      auto equalsNoCase = [&](std::string_view word) {
        if (t.size() != word.size()) return false;
        for (size_t i = 0; i < t.size(); ++i)
          if ((t[i] | 0x20) != word[i]) return false;
        return true;
      };
      if (equalsNoCase("true")) return true;
      if (equalsNoCase("false")) return false;
      double d;
      // Numeric text is true unless it is zero, so "0,0" is false and "2" is true.
      if (ParseFloat(*string_, d)) return d != 0;
      break;
    }
    case VarType::Null:
    case VarType::Array:
      break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return double_ != 0;
    default:
      // Every kind not listed above, integer kinds, Boolean and Currency among them, tests int_
      // against zero.
      return int_ != 0;
  }
  CastFailure(type_, "Boolean");
}

std::string Variant::AsString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null:
      // Null gives an empty string here, whereas the numeric conversions refuse it.
      return {};
    case VarType::Boolean:
      return int_ ? "True" : "False";
    case VarType::Single:
    case VarType::Double:
      return FormatDouble(double_);
    case VarType::Currency:
      // Currency 12345 prints as 1.2345.
      return FormatDouble(static_cast<double>(int_) / 10000.0);
    case VarType::Date:
      // Only days that a calendar can name; typed arrays may hold any number as a date.
      if (!std::isfinite(double_) || double_ < -693594.0 || double_ > 2958466.0) break;
      try {
        return FormatDate(double_);
      } catch (const std::exception&) {
        // Falls through to the cast error, as does a date outside the range above.
        break;
      }
    case VarType::String:
    case VarType::OleStr:
      return *string_;
    default:
      if (IsIntegerKind(type_)) return std::to_string(int_);
      break;
  }
  CastFailure(type_, "String");
}

bool Variant::operator==(const Variant& other) const {
  // Kinds must match exactly, so Integer 1 and Smallint 1 differ.
  if (type_ != other.type_) return false;
  switch (type_) {
    case VarType::Empty:
    case VarType::Null:
      return true;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      // Plain floating comparison: a NaN is not equal even to itself.
      return double_ == other.double_;
    case VarType::String:
    case VarType::OleStr:
      return *string_ == *other.string_;
    case VarType::Array:
      // Arrays are equal only with the same element type, dimensions and bounds and, recursively,
      // the same items.
      return array_->elementType == other.array_->elementType &&
             array_->dimensions == other.array_->dimensions &&
             array_->lowBound == other.array_->lowBound &&
             array_->highBound == other.array_->highBound && array_->items == other.array_->items;
    default:
      return int_ == other.int_;
  }
}

}  // namespace eventlink
