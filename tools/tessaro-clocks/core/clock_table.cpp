/*
 * Keeps, per computer identity and source, a deque of arrivals sorted by arrival time, trimmed to
 * kKeepDays behind its newest arrival and to kMaxEventsPerRow entries. Add is the only place that
 * changes a row; it updates the device state only when the event is the newest of its row. Rows
 * and Chart are read-only and recompute everything from the deques for the `now` they are given.
 * Rows folds the events up to `now` into one summary per row and ranks it by trouble. Chart takes
 * the correction points of the same rows.
 */
#include "clock_table.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace clocks {

namespace {

using clockevents::TClockOutcome;

// Outcomes whose correction tells how far the clock was off.
bool CarriesCorrection(TClockOutcome outcome) {
  // These four outcomes carry a correction that counts; DeviceLost, DeviceBack and
  // OtherTimeService do not.
  return outcome == TClockOutcome::Set || outcome == TClockOutcome::NotNeeded ||
         outcome == TClockOutcome::Refused || outcome == TClockOutcome::Denied;
}

// Compares magnitudes in 64 bits so the most negative int32 does not overflow; on a tie the first
// argument wins. For example, a = -2500 and b = 1500 gives -2500.
int32_t LargerBySize(int32_t a, int32_t b) {
  return std::llabs(static_cast<int64_t>(b)) > std::llabs(static_cast<int64_t>(a)) ? b : a;
}

}  // namespace

// Relies on Events being sorted, so everything older than the cutoff sits at the front.
void TClockTable::Forget(TRowState& row, platform::DateTime now) const {
  while (!row.Events.empty() && row.Events.front().Arrival < now - kKeepDays) row.Events.pop_front();
}

void TClockTable::Add(const TArrival& arrival) {
  const clockevents::TClockEvent& e = arrival.Event;
  // The key uses the identity rather than the raw name, so differently cased spellings of one
  // computer share a row. The name shown is refreshed to the canonical form on every event.
  TRowState& row = rows_[{clockevents::ComputerIdentity(e.ComputerName), static_cast<int32_t>(e.Source)}];
  row.Computer = clockevents::CanonicalComputerName(e.ComputerName);
  // Arrivals out of order (a replayed buffer after a reconnect) keep the list sorted.
  auto at = std::upper_bound(row.Events.begin(), row.Events.end(), arrival.Arrival,
                             [](platform::DateTime t, const TArrival& a) { return t < a.Arrival; });
  // Only an event that lands at the end is the newest. A late, older event is stored for the
  // counts but cannot overwrite the device state.
  const bool newest = at == row.Events.end();
  row.Events.insert(at, arrival);
  if (newest) {
    if (e.Outcome == TClockOutcome::DeviceLost) row.Device = TDeviceState::Lost;
    // Other outcomes, such as OtherTimeService, leave the device state as it was.
    if (e.Outcome == TClockOutcome::DeviceBack || CarriesCorrection(e.Outcome)) row.Device = TDeviceState::Answering;
  }
  // The cutoff is measured from the row's own newest arrival, not from a wall clock, so replaying
  // an old recording keeps its events.
  Forget(row, row.Events.back().Arrival);
  while (row.Events.size() > kMaxEventsPerRow) row.Events.pop_front();
}

// Events that do not decode are counted in rejected_ and change nothing else.
bool TClockTable::AddRaw(const clockevents::TEventFields& fields, platform::DateTime arrival, int32_t eventCode) {
  const auto decoded = clockevents::DecodeClockEvent(fields, eventCode);
  if (!decoded.Event) {
    ++rejected_;
    return false;
  }
  Add({arrival, *decoded.Event});
  return true;
}

std::vector<TClockRow> TClockTable::Rows(platform::DateTime now) const {
  std::vector<TClockRow> rows;
  for (const auto& [key, state] : rows_) {
    // A row whose newest event is older than kKeepDays before `now` is left out of the result.
    if (state.Events.empty() || state.Events.back().Arrival < now - kKeepDays) continue;
    TClockRow row;
    row.Identity = key.first;
    row.Source = static_cast<clockevents::TClockSource>(key.second);
    row.Computer = state.Computer;
    // The last outcome, line and arrival come from the newest stored event, whatever `now` is.
    const TArrival& last = state.Events.back();
    row.LastOutcome = last.Event.Outcome;
    row.LastLine = last.Event.Line;
    row.LastArrival = last.Arrival;
    row.Device = state.Device;
    for (const TArrival& a : state.Events) {
      if (a.Arrival > now) continue;  // not yet, as of `now`
      // DateTime counts days, so `now - 1` is 24 hours back and kHour is 1/24.
      const bool lastDay = a.Arrival >= now - 1;
      const bool lastHour = a.Arrival >= now - kHour;
      if (CarriesCorrection(a.Event.Outcome)) {
        row.HasCorrection = true;
        row.LastCorrectionMs = a.Event.CorrectionMs;
        if (lastDay) row.LargestDayMs = LargerBySize(row.LargestDayMs, a.Event.CorrectionMs);
        if (lastHour) row.LargestHourMs = LargerBySize(row.LargestHourMs, a.Event.CorrectionMs);
      }
      if (lastDay && (a.Event.Outcome == TClockOutcome::Refused || a.Event.Outcome == TClockOutcome::Denied))
        ++row.RefusalsDay;
      if (lastDay && a.Event.Outcome == TClockOutcome::OtherTimeService) row.OtherServiceDay = true;
    }
    // Clamped at zero when the last arrival lies after `now`.
    row.AgeDays = std::max(0.0, now - row.LastArrival);
    row.Stale = row.AgeDays > staleAfterDays_;
    // The first matching case wins, in the same order as the TTrouble values. A largest hourly
    // correction of 1500 ms gives LargeCorrection; exactly 1000 ms gives None.
    if (row.Stale) {
      row.Trouble = TTrouble::Stale;
    } else if (row.Device == TDeviceState::Lost) {
      row.Trouble = TTrouble::Lost;
    } else if (row.OtherServiceDay) {
      row.Trouble = TTrouble::OtherService;
    } else if (row.RefusalsDay > 0) {
      row.Trouble = TTrouble::Refusals;
    } else if (std::llabs(static_cast<int64_t>(row.LargestHourMs)) > kLargeCorrectionMs) {
      row.Trouble = TTrouble::LargeCorrection;
    }
    rows.push_back(std::move(row));
  }
  // Negating the trouble value sorts the most serious rows first (Stale 5 before None 0); ties go
  // by computer name, then by source.
  std::stable_sort(rows.begin(), rows.end(), [](const TClockRow& a, const TClockRow& b) {
    return std::make_tuple(-static_cast<int>(a.Trouble), a.Computer, static_cast<int>(a.Source)) <
           std::make_tuple(-static_cast<int>(b.Trouble), b.Computer, static_cast<int>(b.Source));
  });
  return rows;
}

// Produces one series per row key, that is per computer and source. Points are the
// correction-carrying events within [now - kKeepDays, now], in arrival order, and rows with no
// such point are left out.
std::vector<TClockTable::TSeries> TClockTable::Chart(platform::DateTime now) const {
  std::vector<TSeries> chart;
  for (const auto& [key, state] : rows_) {
    TSeries series{state.Computer, static_cast<clockevents::TClockSource>(key.second), {}};
    for (const TArrival& a : state.Events)
      if (a.Arrival >= now - kKeepDays && a.Arrival <= now && CarriesCorrection(a.Event.Outcome))
        series.Points.push_back({a.Arrival, a.Event.CorrectionMs, a.Event.Outcome});
    if (!series.Points.empty()) chart.push_back(std::move(series));
  }
  return chart;
}

const char* TroubleName(TTrouble trouble) {
  switch (trouble) {
    case TTrouble::None: return "ok";
    case TTrouble::LargeCorrection: return "large correction";
    case TTrouble::Refusals: return "refusals";
    case TTrouble::OtherService: return "other time service";
    case TTrouble::Lost: return "device lost";
    case TTrouble::Stale: return "STALE";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

const char* DeviceStateName(TDeviceState state) {
  switch (state) {
    case TDeviceState::Unknown: return "-";
    case TDeviceState::Answering: return "ok";
    case TDeviceState::Lost: return "lost";
  }
  return "?";
}

}  // namespace clocks
