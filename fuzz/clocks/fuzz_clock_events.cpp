// What the monitor takes from outside, the event fields from the server and the lines of a
// recorded stream: decoding must accept only well-formed clock events, and the table built
// from whatever is accepted must hold together.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "clock_table.h"
#include "event_recording.h"
#include "table_text.h"

namespace {

void Check(const clocks::TClockTable& table, platform::DateTime now) {
  const auto rows = table.Rows(now);
  for (const auto& r : rows) {
    if (r.Computer.empty() || r.Computer != clockevents::CanonicalComputerName(r.Computer)) std::abort();
    if (r.Identity != clockevents::ComputerIdentity(r.Computer)) std::abort();
    if (r.RefusalsDay < 0 || r.AgeDays < 0) std::abort();
  }
  for (size_t i = 1; i < rows.size(); ++i)
    if (rows[i - 1].Trouble < rows[i].Trouble) std::abort();
  clocks::FormatTable(rows);
  table.Chart(now);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  clocks::TClockTable table;
  platform::DateTime latest = 0;

  // As a recorded stream: one event per line.
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    if (const auto r = clocks::ParseRecordedLine(input.substr(start, end - start))) {
      // A line that parses is written back as it was read.
      if (!clocks::ParseRecordedLine(clocks::FormatRecordedLine(*r))) std::abort();
      table.AddRaw(r->Fields, r->Arrival);
      if (r->Arrival > latest) latest = r->Arrival;
    }
    start = end + 1;
  }

  // As the fields of one event from the server: six keys, two times, the text.
  if (size >= 40) {
    clockevents::TEventFields f;
    int32_t keys[6];
    std::memcpy(keys, data, sizeof keys);
    std::memcpy(&f.Time1, data + 24, 8);
    std::memcpy(&f.Time2, data + 32, 8);
    f.EvCode = keys[0];
    f.Key1 = keys[1];
    f.Key2 = keys[2];
    f.Key3 = keys[3];
    f.Key4 = keys[4];
    f.Key5 = keys[5];
    f.Text = std::string(input.substr(40));
    const auto decoded = clockevents::DecodeClockEvent(f);
    if (decoded.Event) {
      // What is accepted encodes back to the same keys.
      const auto again = clockevents::EncodeClockEvent(*decoded.Event, f.EvCode);
      if (again.Key3 != f.Key3 || again.Key2 != f.Key2 || again.Key4 != f.Key4) std::abort();
      if (f.Time1 >= -657434 && f.Time1 <= 2958465) table.AddRaw(f, f.Time1);
    }
  }
  Check(table, latest);
  Check(table, latest + 0.5);
  return 0;
}
