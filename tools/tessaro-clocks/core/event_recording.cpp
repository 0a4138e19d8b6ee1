/*
 * Converts between the recorded line format and TRecordedEvent. FormatRecordedLine writes the
 * arrival, the six integers and the two times in fixed-width form, then the text with line breaks
 * turned into spaces so that each event stays on one line. ParseRecordedLine splits off the first
 * nine tab-terminated fields and takes the rest as text, which may contain tabs. It rejects the
 * whole line if any moment or integer fails its strict check. A written line reads back to the
 * same fields.
 */
#include "event_recording.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace clocks {

namespace {

// Exactly `width` decimal digits at text[pos].
bool Digits(std::string_view text, size_t pos, size_t width, int& out) {
  // Checked before any character is read, so a short field fails instead of reading past the end.
  if (pos + width > text.size()) return false;
  out = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    // At most four digits are ever requested, so `out` cannot overflow.
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

bool Int32(std::string_view text, int32_t& out) {
  if (text.empty()) return false;
  // from_chars rejects leading spaces and a '+' sign, and reports a value beyond 32 bits as an
  // error; the end check rejects trailing characters.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string FormatMoment(platform::DateTime moment) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  platform::DecodeDate(moment, y, mo, d);
  platform::DecodeTime(moment, h, mi, s, ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  return text;
}

// Accepts exactly the 23-character form FormatMoment writes, with each separator at its fixed
// position.
std::optional<platform::DateTime> ParseMoment(std::string_view t) {
  int y, mo, d, h, mi, s, ms;
  if (t.size() != 23 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':' || t[19] != '.')
    return std::nullopt;
  if (!Digits(t, 0, 4, y) || !Digits(t, 5, 2, mo) || !Digits(t, 8, 2, d) || !Digits(t, 11, 2, h) ||
      !Digits(t, 14, 2, mi) || !Digits(t, 17, 2, s) || !Digits(t, 20, 3, ms))
    return std::nullopt;
  platform::DateTime date = 0, time = 0;
  // The encoders reject moments that do not exist, such as 30 February or hour 24.
  if (y < 1 || !platform::TryEncodeDate(y, mo, d, date) || !platform::TryEncodeTime(h, mi, s, ms, time))
    return std::nullopt;
  // For a negative date value the time is subtracted, so the fraction's magnitude still carries
  // the time of day.
  return date >= 0 ? date + time : date - time;
}

std::optional<TRecordedEvent> ParseRecordedLine(std::string_view line) {
  // Strips a trailing carriage return so files with CRLF line endings parse too.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return std::nullopt;
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Exactly nine fields must end in a tab; a tab inside the text therefore stays part of the tenth
  // field.
  while (fields.size() < 9) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return std::nullopt;
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  TRecordedEvent r;
  const auto arrival = ParseMoment(fields[0]);
  const auto time1 = ParseMoment(fields[7]);
  const auto time2 = ParseMoment(fields[8]);
  if (!arrival || !time1 || !time2) return std::nullopt;
  int32_t* ints[] = {&r.Fields.EvCode, &r.Fields.Key1, &r.Fields.Key2, &r.Fields.Key3, &r.Fields.Key4, &r.Fields.Key5};
  for (size_t i = 0; i < 6; ++i)
    if (!Int32(fields[i + 1], *ints[i])) return std::nullopt;
  r.Arrival = *arrival;
  r.Fields.Time1 = *time1;
  r.Fields.Time2 = *time2;
  r.Fields.Text = std::string(line.substr(start));
  return r;
}

std::string FormatRecordedLine(const TRecordedEvent& r) {
  const auto& f = r.Fields;
  std::string line = FormatMoment(r.Arrival);
  for (const int32_t v : {f.EvCode, f.Key1, f.Key2, f.Key3, f.Key4, f.Key5}) line += '\t' + std::to_string(v);
  line += '\t' + FormatMoment(f.Time1) + '\t' + FormatMoment(f.Time2) + '\t';
  // A newline in the text would split the record into two lines on reading.
  for (const char c : f.Text) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line;
}

}  // namespace clocks
