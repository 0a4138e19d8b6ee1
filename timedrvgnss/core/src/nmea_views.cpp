/*
 * Turns RMC and GSA display texts, which lack the '$' and have comma-separated fields, into
 * display records of strings. RmcView fills a fresh TRmcDisplay from the receipt time and the
 * fields in sentence order. GsaView updates a caller-owned TGsaDisplay in place, so satellite
 * cells that are not rewritten keep their earlier values. Both read fields one after another
 * through a shared pos, so their calls must follow the field order.
 */
#include "timedrvgnss/nmea_views.h"

#include <optional>

#include "otherutils/extract_field.h"
#include "timedrvgnss/date_text.h"
#include "timedrvgnss/nmea_sentence.h"

namespace timedrvgnss {

namespace {

// Fields start just after the five-letter address and its comma.
constexpr int kFirstFieldPos = 7;
// Satellite numbers 1 to 64 are GPS; 65 and above GLONASS.
constexpr int kLastGpsSatellite = 64;

// Reads the field at pos; pos is passed by reference and moves on past the field.
std::string Next(const std::string& text, int& pos) { return otherutils::ExtractField(text, ',', pos, true); }

// A decimal 32-bit number of any length (leading zeros included), as the runtime's integer
// reader takes it; beyond the 32-bit range it is not a number.
std::optional<long> WholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (i == text.size()) return std::nullopt;
  const bool negative = text[0] == '-';
  // A negative number may reach 2147483648 in magnitude, so "-2147483648" is accepted while
  // "2147483648" is not. The check after each digit keeps long texts from overflowing.
  const long long limit = negative ? 2147483648LL : 2147483647LL;
  long long value = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return std::nullopt;
    value = value * 10 + (text[k] - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<long>(negative ? -value : value);
}

}  // namespace

TRmcDisplay RmcView(const std::string& displayText, platform::DateTime receipt) {
  TRmcDisplay d;
  d.InData = FormatMoment(kDateFormat, receipt);
  d.InTime = FormatMoment(kTimeMsFormat, receipt);
  d.System = TalkerName(TalkerLetter(displayText));
  int pos = kFirstFieldPos;
  // The time field must be longer than 8 characters, such as "123519.00"; a shorter one leaves
  // Time empty.
  const std::string time = Next(displayText, pos);
  // Hundredths shown as milliseconds: 123519.00 becomes 12:35:19.000.
  d.Time = time.size() > 8 ? time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2) + time.substr(6, 1) +
                                 time.substr(7, 2) + "0"
                           : std::string();
  // Any field other than "A", an empty one included, gives the other state.
  d.State = Next(displayText, pos) == "A" ? "Ok" : "Недостоверно";
  d.H = Next(displayText, pos);
  d.HZVHint = Next(displayText, pos);
  // The raw letter is kept alongside the name that HemisphereName gives it.
  d.HZV = HemisphereName(d.HZVHint);
  d.D = Next(displayText, pos);
  d.DZVHint = Next(displayText, pos);
  d.DZV = HemisphereName(d.DZVHint);
  d.Speed = Next(displayText, pos);
  d.Kurs = Next(displayText, pos);
  const std::string date = Next(displayText, pos);
  // The date changes from ddmmyy to dd.mm.20yy; any length other than 6 leaves Date empty.
  d.Date = date.size() == 6 ? date.substr(0, 2) + "." + date.substr(2, 2) + ".20" + date.substr(4, 2) : std::string();
  d.Sklon = Next(displayText, pos);
  // The direction letter that follows Sklon is named, and the raw letter is not kept.
  d.ZV = HemisphereName(Next(displayText, pos));
  return d;
}

void GsaView(const std::string& displayText, platform::DateTime receipt, TGsaDisplay& display) {
  display.Moment = FormatMoment(kMomentFormat, receipt);
  display.System = TalkerName(TalkerLetter(displayText));
  int pos = kFirstFieldPos;
  const std::string selection = Next(displayText, pos);
  // Only the first character of the field decides the mode.
  display.SelMode = selection.starts_with("A")   ? "Автоматический режим"
                    : selection.starts_with("M") ? "Ручной режим"
                                                 : kUnknownName;
  const std::string fix = Next(displayText, pos);
  display.Mode = fix.starts_with("1")   ? "Неопределено"
                 : fix.starts_with("2") ? "2D"
                 : fix.starts_with("3") ? "3D"
                                        : kUnknownName;
  // column remembers the system of the last satellite number read in this sentence.
  enum { kNone, kGps, kGlonass } column = kNone;
  for (int row = 0; row < kGsaSatelliteRows; ++row) {
    // Empty or unparsable fields become -1. A number of 0, or a negative other than -1, leaves
    // both cells of its row untouched.
    const long number = WholeNumber(Next(displayText, pos)).value_or(-1);
    if (number >= 1 && number <= kLastGpsSatellite) {
      display.S[row] = std::to_string(number);
      column = kGps;
    } else if (number > kLastGpsSatellite) {
      display.SG[row] = std::to_string(number);
      column = kGlonass;
    } else if (number == -1) {  // not a number, an empty field too
      // An empty field after GPS numbers clears only S[row] and keeps SG[row], and the reverse
      // applies after GLONASS numbers. Before any number in the sentence, both cells are cleared.
      if (column != kGlonass) display.S[row].clear();
      if (column != kGps) display.SG[row].clear();
    }
  }
  display.PDOP = Next(displayText, pos);
  display.HDOP = Next(displayText, pos);
  // VDOP ends at '*', so the checksum stays out of it.
  display.VDOP = otherutils::ExtractField(displayText, '*', pos, true);
}

}  // namespace timedrvgnss
