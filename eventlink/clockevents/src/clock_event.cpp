/*
 * Turns a clock event into the event library's fields and reads it back with checks. On the way
 * out, WireName lowercases the computer name, cuts it to 64 bytes and replaces each byte outside
 * [a-z0-9._-] with '-'. ComputerIdentity hashes that name into Key3, and Text becomes the name, a
 * tab, then the cleaned line. DecodeClockEvent checks, in order, the tag, the event code, the
 * source, the outcome, the name and its hash, then both times. The first check that fails returns
 * with no Event.
 */
#include "clockevents/clock_event.h"

#include <cmath>
#include <limits>

#include "platform/utf8.h"

namespace clockevents {

namespace {

// A name never contains a tab after WireName, so the first tab in Text always ends the name.
constexpr char kNameEnd = '\t';  // the text is "<computer name>\t<line>"
constexpr size_t kMaxNameBytes = 64;   // a host label is at most 63; room for the text

// Bytes outside this set become '-' when encoding and make a name invalid when decoding.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// Valid UTF-8 cut to `maxChars` characters, control characters as spaces: a line is shown in
// a terminal and a table cell, never interpreted.
std::string CleanLine(std::string_view text, size_t maxChars) {
  std::string out;
  size_t chars = 0;
  // The limit counts characters, not bytes. DecodeUtf8 must move `i` forward, because the loop
  // itself only advances `chars`.
  for (size_t i = 0; i < text.size() && chars < maxChars; ++chars) {
    const int32_t cp = platform::DecodeUtf8(text, i);
    // Any decoded value below 0x20 becomes a space, negative ones included, and so does DEL.
    if (cp < 0x20 || cp == 0x7F) {
      out += ' ';
    } else {
      platform::AppendUtf8(out, static_cast<char32_t>(cp));
    }
  }
  return out;
}

}  // namespace

std::string WireName(std::string_view name) {
  // The cut happens before cleaning and is in bytes. For example, "Bad Name\t\x01" becomes "bad
  // name\t\x01" and then "bad-name--".
  std::string out = CanonicalComputerName(name.substr(0, kMaxNameBytes));
  for (char& c : out)
    if (!IsNameChar(c)) c = '-';
  // An empty name would give Text a leading tab, which the decoder rejects as empty.
  return out.empty() ? "unknown" : out;
}

std::string CanonicalComputerName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int32_t ComputerIdentity(std::string_view name) {
  // This is 32-bit FNV-1a over the lowercased name, so "PC-7" and "pc-7" share one identity. For
  // "" the loop does not run, and masking leaves 18652613.
  uint32_t hash = 2166136261u;  // FNV-1a offset basis
  for (const char c : CanonicalComputerName(name)) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 16777619u;  // FNV prime
  }
  // Clearing the top bit keeps the value non-negative, and mapping 0 to 1 keeps the result in
  // 1..2147483647.
  const auto identity = static_cast<int32_t>(hash & 0x7FFFFFFFu);
  return identity == 0 ? 1 : identity;
}

int32_t CorrectionKeyMs(double ms) {
  // NaN becomes 0. Bounds are clamped before lround so the conversion never goes out of range. The
  // clamp is symmetric at ±2147483647, and lround rounds half away from zero, so 4499.6 gives
  // 4500.
  if (std::isnan(ms)) return 0;
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  if (ms >= kMax) return std::numeric_limits<int32_t>::max();
  if (ms <= -kMax) return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::lround(ms));
}

TEventFields EncodeClockEvent(const TClockEvent& event, int32_t eventCode) {
  TEventFields f;
  f.EvCode = eventCode;
  f.Key1 = kClockEventTag;
  f.Key2 = static_cast<int32_t>(event.Source);
  const std::string name = WireName(event.ComputerName);
  f.Key3 = ComputerIdentity(name);
  f.Key4 = static_cast<int32_t>(event.Outcome);
  f.Key5 = event.CorrectionMs;
  // The line gets what remains of kMaxTextChars after the name and the tab, counted in characters.
  f.Text = name + kNameEnd + CleanLine(event.Line, kMaxTextChars - name.size() - 1);
  f.Time1 = event.TimeSet;
  f.Time2 = event.TimeBefore;
  return f;
}

TDecoded DecodeClockEvent(const TEventFields& f, int32_t eventCode) {
  TDecoded result;
  if (f.Key1 != kClockEventTag) return result;
  // An eventCode of 0 accepts any code. The daylight flag is masked on both sides because the
  // library may set it on delivery.
  if (eventCode != 0 && (f.EvCode & ~kDaylightFlag) != (eventCode & ~kDaylightFlag)) return result;
  if (f.Key2 != static_cast<int32_t>(TClockSource::Gnss) && f.Key2 != static_cast<int32_t>(TClockSource::Tavor)) {
    result.Error = TDecodeError::BadSource;
    return result;
  }
  if (f.Key4 < 1 || f.Key4 > kLastOutcome) {
    result.Error = TDecodeError::BadOutcome;
    return result;
  }
  const size_t end = f.Text.find(kNameEnd);
  // This rejects a missing tab, an empty name and a name longer than the encoder's 64-byte cap.
  if (end == std::string::npos || end == 0 || end > kMaxNameBytes) {
    result.Error = TDecodeError::BadText;
    return result;
  }
  const std::string_view name(f.Text.data(), end);
  for (const char c : name)
    if (!IsNameChar(c)) {
      result.Error = TDecodeError::BadText;
      return result;
    }
  // The hash is taken over the lowercased name, so an uppercase name on the wire still matches the
  // encoder's Key3.
  if (ComputerIdentity(name) != f.Key3) {
    result.Error = TDecodeError::IdentityMismatch;
    return result;
  }
  // Non-finite times are reported as BadText; no separate error exists for them.
  if (!std::isfinite(f.Time1) || !std::isfinite(f.Time2)) {
    result.Error = TDecodeError::BadText;
    return result;
  }
  TClockEvent event;
  event.Source = static_cast<TClockSource>(f.Key2);
  event.Outcome = static_cast<TClockOutcome>(f.Key4);
  event.ComputerName = CanonicalComputerName(name);
  event.CorrectionMs = f.Key5;
  event.TimeSet = f.Time1;
  event.TimeBefore = f.Time2;
  // The received line is cleaned again and bounded by the whole text budget.
  event.Line = CleanLine(std::string_view(f.Text).substr(end + 1), kMaxTextChars);
  result.Event = std::move(event);
  return result;
}

// Any value other than Tavor is named GNSS.
const char* SourceName(TClockSource source) { return source == TClockSource::Tavor ? "Tavor" : "GNSS"; }

const char* OutcomeName(TClockOutcome outcome) {
  switch (outcome) {
    case TClockOutcome::Set: return "set";
    case TClockOutcome::Refused: return "refused";
    case TClockOutcome::Denied: return "denied";
    case TClockOutcome::DeviceLost: return "device lost";
    case TClockOutcome::DeviceBack: return "device back";
    case TClockOutcome::OtherTimeService: return "other time service";
    case TClockOutcome::NotNeeded: return "not needed";
  }
  // Values outside the listed outcomes fall through to "?".
  return "?";
}

}  // namespace clockevents
