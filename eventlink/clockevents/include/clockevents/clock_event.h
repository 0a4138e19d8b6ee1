#pragma once
// The clock events of the installation: how the time keepers (the GNSS module, Tavor) put one
// clock setting, refusal, lost or returned device, or another time service into an event of
// the event server, and how a monitor reads it back. The layout is fixed here and only here;
// eventlink/README-clock-events.md documents it as a table.
//
// Plain values, no I/O, no threads: usable from any thread, and by parsers of outside input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clockevents {

// Key1 of every clock event: lets a subscriber ask the server for clock events only.
// The ASCII letters "CLK" read as a number (0x434C4B).
inline constexpr int32_t kClockEventTag = 0x434C4B;
// Bit 18 of EvCode is the daylight-time flag that the client library sets on sending.
inline constexpr int32_t kDaylightFlag = 0x40000;
// Text budget: an event's text travels with at most 255 bytes; Cyrillic takes two bytes in
// UTF-8 but one on the wire, so 200 characters always fit.
inline constexpr size_t kMaxTextChars = 200;

enum class TClockSource : int32_t { Gnss = 1, Tavor = 2 };

enum class TClockOutcome : int32_t {
  Set = 1,               // the clock was set
  Refused = 2,           // the program's own rules refused the correction
  Denied = 3,            // the system refused to set the clock
  DeviceLost = 4,        // the receiver or the device went away or does not answer
  DeviceBack = 5,        // it answers again
  OtherTimeService = 6,  // another program keeps the clock
  NotNeeded = 7,         // checked, within the limits: nothing to correct
};
inline constexpr int32_t kLastOutcome = static_cast<int32_t>(TClockOutcome::NotNeeded);

// One clock event as its sender knows it.
struct TClockEvent {
  TClockSource Source = TClockSource::Gnss;
  TClockOutcome Outcome = TClockOutcome::Set;
  std::string ComputerName;  // lower-cased on the wire
  int32_t CorrectionMs = 0;  // computer minus target: positive when the computer was ahead
  double TimeSet = 0;        // the time set (or refused); else the computer's time
  double TimeBefore = 0;     // the computer's time before the setting
  std::string Line;          // the line the program wrote to its own journal or log
};

// The fields of SendEventToES_Ex / an event callback.
struct TEventFields {
  int32_t EvCode = 0;
  int32_t Key1 = 0, Key2 = 0, Key3 = 0, Key4 = 0, Key5 = 0;
  std::string Text;
  double Time1 = 0, Time2 = 0;
};

// The computer's name as events carry it: ASCII letters lower-cased (host names do not tell
// case apart, so "PC-7" and "pc-7" are one computer).
std::string CanonicalComputerName(std::string_view name);
// The name as the text carries it: canonical, at most 64 characters, characters other than
// letters, digits, '-', '.', '_' as '-', "unknown" for none.
std::string WireName(std::string_view name);
// A stable number for the computer's name: FNV-1a (32 bit) over the canonical name, kept to
// 31 bits, never 0 (a Key3 of 0 would be replaced by the library's object code).
int32_t ComputerIdentity(std::string_view name);
// A correction in ms as a key: rounded, kept within int32.
int32_t CorrectionKeyMs(double ms);

TEventFields EncodeClockEvent(const TClockEvent& event, int32_t eventCode);

// Why an event was not taken as a clock event.
enum class TDecodeError { NotClockEvent, BadSource, BadOutcome, BadText, IdentityMismatch };
struct TDecoded {
  std::optional<TClockEvent> Event;
  TDecodeError Error = TDecodeError::NotClockEvent;
};
// Reads an event back. `eventCode` 0 takes any code; otherwise the code must match (the
// daylight flag aside). Checks every field: a monitor takes this from the network.
TDecoded DecodeClockEvent(const TEventFields& fields, int32_t eventCode = 0);

const char* SourceName(TClockSource source);    // "GNSS", "Tavor"
const char* OutcomeName(TClockOutcome outcome);  // "set", "refused", ...

}  // namespace clockevents
