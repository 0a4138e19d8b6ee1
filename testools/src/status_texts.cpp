/*
 * Builds the table of texts that describe the bits of a 64-bit status word, and writes a status
 * into a string list as lines of text. A StatusTexts starts from built-in texts. FromRegistry lets
 * values under the product's statuses key replace them. AppendTo turns each set bit into one line,
 * and uses FormatWithNumber for bits that have no text. SequenceNumber hands out wrapping 8-bit
 * numbers under a mutex.
 */
#include "testools/status_texts.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "platform/registry.h"
#include "testools/tes_registry.h"

namespace testools {

namespace {

// AppendTo tests every bit of the 64-bit status, whatever the number of texts held.
constexpr int kStatusBits = 64;
constexpr const char* kDefaultReliableText = "Достоверное значение";
// The "%.d" conversion has an empty precision, read as 0, so the bit number prints with no
// padding: bit 9 puts "9" where the conversion stood.
constexpr const char* kDefaultAbsentFormat = "бит №%.d";
constexpr const char* kAbsentFormatValue = "AbsentstatusFormat";

struct BuiltInText {
  int bit;
  const char* text;
};
// Bits missing from this list, 9 to 14 and all above 31, get no text from the constructor.
constexpr BuiltInText kBuiltInTexts[] = {
    {0, "Элемент отсутствует"},
    {1, "Сбой по питанию УСПД"},
    {2, "Перевод часов УСПД"},
    {3, "Изменение конфигурации УСПД"},
    {4, "Нет связи УСПД с прибором учёта"},
    {5, "Рассчитано УСПД"},
    {6, "Несинхронный элемент"},
    {7, "Неполное значение"},
    {8, "Переключение на обводной счётчик"},
    {15, "Недостоверные данные"},
    {16, "Ручная корректировка"},
    {17, "Расчётные данные"},
    {18, "Данные в летнем времени"},
    {19, "Переполнение"},
    {20, "Неполные исходные данные"},
    {21, "Значение достоверизировано"},
    {22, "Значение замещено"},
    {23, "Данные получены с единичными коэффициентами"},
    {24, "Некоммерческие данные"},
    {25, "Данные импортированы"},
    {26, "Данные находятся вне диапазона"},
    {27, "Метка времени сервера"},
    {28, "Данные помечены как достоверные"},
    {29, "Данные получены с нештатной ситуацией"},
    {30, "Зафиксированы нештатные ситуации"},
    {31, "Коммерческие данные"},
};

// The text value `name` of the open key, or `fallback` when it is absent or not a text.
std::string TextOr(platform::Registry& registry, const std::string& name, const std::string& fallback) {
  if (!registry.ValueExists(name) || registry.GetDataType(name) != platform::RegDataType::String) return fallback;
  return registry.ReadString(name);
}

}  // namespace

StatusTexts::StatusTexts() : absentFormat_(kDefaultAbsentFormat), reliable_(kDefaultReliableText) {
  for (const BuiltInText& t : kBuiltInTexts) texts_[static_cast<size_t>(t.bit)] = t.text;
}

// Each value found replaces one built-in text. A missing key, a missing value or a value that is
// not a string keeps the built-in text.
StatusTexts StatusTexts::FromRegistry() {
  StatusTexts table;
  try {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(kStatusesKey)) return table;
    // The key's unnamed value holds the line used for a status with no set bits.
    table.reliable_ = TextOr(registry, "", table.reliable_);
    table.absentFormat_ = TextOr(registry, kAbsentFormatValue, table.absentFormat_);
    for (int bit = 0; bit < kTextCount; ++bit) {
      // Bit texts are looked up with the decimal bit number as the value name, from "0" up to
      // kTextCount - 1.
      table.texts_[static_cast<size_t>(bit)] = TextOr(registry, std::to_string(bit), table.texts_[static_cast<size_t>(bit)]);
    }
  } catch (const std::exception&) {
    // A hive that cannot be read while the library loads leaves the built-in texts.
  }
  // After an exception, the texts read before it stay and the rest keep their built-in values.
  return table;
}

// Returns kInvalidArgument for a null list and 0 otherwise. A failed add throws std::bad_alloc and
// leaves the lines already added in the list.
int32_t StatusTexts::AppendTo(TStringList* list, bool addReliable, uint64_t status, const std::string& format) const {
  if (list == nullptr) return kInvalidArgument;
  const int32_t linesBefore = list->Count;
  // An empty format falls back to the stored format for bits without a text.
  const std::string& bitFormat = format.empty() ? absentFormat_ : format;
  for (int bit = 0; bit < kStatusBits; ++bit) {
    if ((status >> bit & 1u) == 0) continue;
    const std::string& text = BitText(bit);
    const std::string line = text.empty() ? FormatWithNumber(bitFormat, bit) : text;
    if (TStringListAdd(list, line.c_str(), 0) != 0) throw std::bad_alloc();
  }
  // Every set bit adds one line, so an unchanged count means the status was 0; only then, and only
  // if asked, is the reliable text added.
  if (list->Count == linesBefore && addReliable) {
    if (TStringListAdd(list, reliable_.c_str(), 0) != 0) throw std::bad_alloc();
  }
  return 0;
}

// Expands each conversion in `format` with the single `number`. "%%" gives one %, and an unknown
// type or a lone trailing % is copied as text.
std::string FormatWithNumber(const std::string& format, int64_t number) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[-][width][.precision]type
    size_t j = i + 1;
    const bool left = j < format.size() && format[j] == '-';
    if (left) ++j;
    int width = 0, precision = 0;
    // Digit reading stops once the width reaches 1000, so a longer width leaves a digit where the
    // type is expected, and the % is then copied as text.
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && width < 1000)
      width = width * 10 + (format[j++] - '0');
    if (j < format.size() && format[j] == '.') {
      ++j;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && precision < 1000)
        precision = precision * 10 + (format[j++] - '0');
    }
    const char type = j < format.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(format[j]))) : 0;
    if (type != 'd' && type != 'u' && type != 'x' && type != 's') {
      out += format[i++];  // not a conversion this format knows: kept as it stands
      continue;
    }
    char digits[32];
    // 'x' prints uppercase hexadecimal, while 'd', 'u' and 's' all print signed decimal. For
    // example, "%5.3x" with 10 gives "A", then "00A", then "  00A".
    std::snprintf(digits, sizeof digits, type == 'x' ? "%llX" : "%lld", static_cast<long long>(number));
    std::string text = digits;
    // Precision pads with zeros except for 's'. Width then pads with spaces, on the right when '-'
    // was given.
    if (static_cast<int>(text.size()) < precision && type != 's') text.insert(0, precision - text.size(), '0');
    if (static_cast<int>(text.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
    i = j + 1;
  }
  return out;
}

// Returns values from kFirst to 255 in turn. After 255 the increment wraps to 0 and is raised to
// kFirst, so a value below kFirst is never returned.
uint8_t SequenceNumber::Next() {
  std::lock_guard lock(mutex_);
  ++value_;  // wraps 255 to 0
  if (value_ < kFirst) value_ = kFirst;
  return value_;
}

}  // namespace testools
