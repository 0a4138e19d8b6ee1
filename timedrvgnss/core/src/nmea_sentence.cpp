/*
 * Checks and reads raw NMEA sentences held as buffers framed by '$', '*', two hex digits and a
 * final CR. The checksum is the XOR of the characters between '$' and '*', compared with the two
 * hex digits. ExtractReceiverClock verifies the checksum, accepts only an RMC sentence whose fix
 * is not void, reads its time and date, and encodes them as UTC. The remaining helpers cut display
 * text and name the sentence type, the talker and the hemispheres.
 */
#include "timedrvgnss/nmea_sentence.h"

#include <cstdint>
#include <optional>

#include "otherutils/extract_field.h"
#include "platform/text.h"

namespace timedrvgnss {

namespace {

// Characters `first`..`first + count - 1` (1-based) of `text`, or "" where it is shorter.
std::string Chars(const std::string& text, size_t first, size_t count) {
  // first is 1-based. A value of 0, or a start past the end, gives ""; a start near the end gives
  // fewer characters than count.
  if (first == 0 || first > text.size()) return {};
  return text.substr(first - 1, count);
}

// A two-character decimal field as the runtime's integer reader takes it: an optional sign and
// digits only.
std::optional<int> PairNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // A leading sign is allowed, so "+5" gives 5. A lone sign, an empty text or any other character
  // gives nothing. Two characters cannot overflow.
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  int value = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    value = value * 10 + (text[k] - '0');
  }
  return text[0] == '-' ? -value : value;
}

// "$", "*", two digits and CR surround the clock text.
constexpr size_t kFramingBytes = 5;

}  // namespace

std::string ClockText(const std::string& buffer) {
  // A buffer of five bytes or fewer has no body between the framing characters.
  if (buffer.size() <= kFramingBytes) return {};
  return buffer.substr(1, buffer.size() - kFramingBytes);
}

std::string DisplayText(const std::string& buffer) {
  // Drops the '$' and the final character but keeps "*hh".
  if (buffer.size() < 2) return {};
  return buffer.substr(1, buffer.size() - 2);
}

uint8_t SentenceChecksum(std::string_view body) {
  uint8_t sum = 0;
  for (const char c : body) sum ^= static_cast<uint8_t>(c);
  return sum;
}

bool ChecksumMatches(const std::string& buffer) {
  const size_t length = buffer.size();
  if (length <= kFramingBytes) return false;
  const uint8_t sum = SentenceChecksum(std::string_view(buffer).substr(1, length - kFramingBytes));
  // A negative value marks a character that is not hex, and it is rejected below.
  const int high = platform::HexDigitValue(buffer[length - 3]);
  const int low = platform::HexDigitValue(buffer[length - 2]);
  if (high < 0 || low < 0) return false;
  // For example, an XOR sum of 74 matches the digits "4A", since 4 * 16 + 10 = 74.
  return sum == high * 16 + low;
}

bool ExtractReceiverClock(const std::string& buffer, platform::DateTime& utc) {
  using otherutils::ExtractField;
  if (!ChecksumMatches(buffer)) return false;
  const std::string text = ClockText(buffer);
  // pos is 1-based and each ExtractField call moves it on to the next field.
  int pos = 1;
  const std::string address = ExtractField(text, ',', pos, false);
  // The address must hold "RMC" right after two talker letters. "GPRMC" passes, but "RMC" alone or
  // "GPGGA" fails.
  if (address.find("RMC") != 2) return false;  // GPRMC, GLRMC, GNRMC, ...

  const std::string time = ExtractField(text, ',', pos, false);  // hhmmss.ss
  // "hhmmss.ss" is 9 characters. Hundredths come from characters 8 and 9, and character 7 is not
  // checked.
  if (time.size() < 9) return false;
  const auto hour = PairNumber(Chars(time, 1, 2)), minute = PairNumber(Chars(time, 3, 2)),
             second = PairNumber(Chars(time, 5, 2)), hundredths = PairNumber(Chars(time, 8, 2));
  if (!hour || !minute || !second || !hundredths) return false;

  if (ExtractField(text, ',', pos, false) == "V") return false;  // void: no valid fix
  // The six fields are latitude, its hemisphere, longitude, its hemisphere, speed and course.
  for (int skipped = 0; skipped < 6; ++skipped) ExtractField(text, ',', pos, true);  // position, speed, course

  const std::string date = ExtractField(text, ',', pos, false);  // ddmmyy
  if (date.size() < 6) return false;
  const auto day = PairNumber(Chars(date, 1, 2)), month = PairNumber(Chars(date, 3, 2)),
             year = PairNumber(Chars(date, 5, 2));
  if (!day || !month || !year) return false;

  platform::DateTime datePart = 0, timePart = 0;
  // A two-digit year is read as 2000 + yy. An impossible day, month or time makes the encoders
  // fail, and the sentence is rejected. Hundredths times 10 gives milliseconds.
  if (!platform::TryEncodeDate(2000 + *year, *month, *day, datePart)) return false;
  if (!platform::TryEncodeTime(*hour, *minute, *second, *hundredths * 10, timePart)) return false;
  // A DateTime is days plus a fraction of a day, so the two parts simply add.
  utc = datePart + timePart;
  return true;
}

// Display text starts after the '$', so characters 3 to 5 hold the type: "GPRMC" gives "RMC".
std::string SentenceType(const std::string& displayText) { return Chars(displayText, 3, 3); }

// The second character is the talker's letter, 'P' in "GP".
char TalkerLetter(const std::string& displayText) { return displayText.size() >= 2 ? displayText[1] : '\0'; }

std::string TalkerName(char talkerLetter) {
  switch (talkerLetter) {
    case 'P':
      return "GPS";
    case 'L':
      return "ГЛОНАСС";
    case 'N':
      return "ГЛОНАСС + GPS";
    default:
      return kUnknownName;
  }
}

std::string HemisphereName(const std::string& field) {
  if (field == "N") return "Север";
  if (field == "S") return "Юг";
  if (field == "E") return "Восток";
  if (field == "W") return "Запад";
  return kUnknownName;
}

}  // namespace timedrvgnss
