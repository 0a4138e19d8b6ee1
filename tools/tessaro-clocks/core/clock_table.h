#pragma once
// The monitor's model: clock events of the installation, decoded, folded into one row per
// computer and source, with each row's corrections over time for the chart. Memory only; the
// last kKeepDays are kept, a restarted monitor starts empty.
//
// No Qt, no network, no clock of its own: every call says what "now" is (the monitor's local
// time), so a recorded stream replays to the same table. One thread at a time.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "clockevents/clock_event.h"
#include "platform/datetime.h"

namespace clocks {

inline constexpr double kKeepDays = 3;
// Events kept per row at most, the oldest going first: three days of a GNSS module setting the
// clock every 15 s (the shortest period worth using) fit.
inline constexpr size_t kMaxEventsPerRow = 20000;
inline constexpr double kHour = 1.0 / 24;
// A row without an event for this long is stale (Tavor's default schedule is hourly).
inline constexpr double kDefaultStaleAfterDays = 2.0 / 24;
// Corrections up to this size are the normal work of a clock keeper; more is worth a look.
inline constexpr int32_t kLargeCorrectionMs = 1000;

enum class TDeviceState { Unknown, Answering, Lost };

// How much a row needs the operator's eye, most first in the table.
enum class TTrouble { None = 0, LargeCorrection = 1, Refusals = 2, OtherService = 3, Lost = 4, Stale = 5 };

struct TCorrectionPoint {
  platform::DateTime Arrival = 0;
  int32_t CorrectionMs = 0;
  clockevents::TClockOutcome Outcome = clockevents::TClockOutcome::Set;
};

// One event as it arrived: the monitor's time of arrival and what came.
struct TArrival {
  platform::DateTime Arrival = 0;
  clockevents::TClockEvent Event;
};

struct TClockRow {
  int32_t Identity = 0;
  std::string Computer;  // canonical (lower-case) name
  clockevents::TClockSource Source = clockevents::TClockSource::Gnss;
  clockevents::TClockOutcome LastOutcome = clockevents::TClockOutcome::Set;
  std::string LastLine;
  platform::DateTime LastArrival = 0;
  bool HasCorrection = false;
  int32_t LastCorrectionMs = 0;
  int32_t LargestHourMs = 0;  // signed, largest by size over the last hour
  int32_t LargestDayMs = 0;   // the same over the last day
  int RefusalsDay = 0;        // refused or denied settings over the last day
  bool OtherServiceDay = false;
  TDeviceState Device = TDeviceState::Unknown;
  double AgeDays = 0;
  bool Stale = false;
  TTrouble Trouble = TTrouble::None;
};

class TClockTable {
 public:
  explicit TClockTable(double staleAfterDays = kDefaultStaleAfterDays) : staleAfterDays_(staleAfterDays) {}

  // Takes one decoded event arriving at `arrival`; forgets what is older than kKeepDays.
  void Add(const TArrival& arrival);
  // Decodes and takes a raw event; false (and counted) when it is no clock event of ours.
  bool AddRaw(const clockevents::TEventFields& fields, platform::DateTime arrival, int32_t eventCode = 0);

  // The rows as of `now`, trouble first, then by computer and source.
  std::vector<TClockRow> Rows(platform::DateTime now) const;
  // The corrections of one computer (all its sources) in arrival order, within kKeepDays of now.
  struct TSeries {
    std::string Computer;
    clockevents::TClockSource Source;
    std::vector<TCorrectionPoint> Points;
  };
  std::vector<TSeries> Chart(platform::DateTime now) const;

  size_t Rejected() const { return rejected_; }
  bool Empty() const { return rows_.empty(); }

 private:
  struct TRowState {
    std::string Computer;
    std::deque<TArrival> Events;  // kept kKeepDays
    TDeviceState Device = TDeviceState::Unknown;
  };
  using TRowKey = std::pair<int32_t, int32_t>;  // identity, source
  void Forget(TRowState& row, platform::DateTime now) const;

  double staleAfterDays_;
  std::map<TRowKey, TRowState> rows_;
  size_t rejected_ = 0;
};

const char* TroubleName(TTrouble trouble);
const char* DeviceStateName(TDeviceState state);

}  // namespace clocks
