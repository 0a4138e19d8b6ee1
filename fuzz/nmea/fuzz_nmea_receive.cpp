// Feeds arbitrary bytes, cut into reads of arbitrary sizes, to the GNSS module's receive handler
// on a fresh library object with clock setting on (a fake clock takes the sets), then decodes
// every complete sentence for the RMC and GSA displays as the window does.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/nmea_views.h"
#include "timedrvgnss/project_library.h"
#include "timedrvgnss/sentence_timing.h"

namespace {

// Records what the window would show, and decodes it as the window does.
struct DecodingWindow final : timedrvgnss::IGnssWindow {
  explicit DecodingWindow(timedrvgnss::TProjectLibrary& l) : library(l) {}
  void ShowSentence(const std::string& text) override {
    const std::string type = timedrvgnss::SentenceType(text);
    if (type == "RMC") sink += timedrvgnss::RmcView(text, 46000.5).Time.size();
    if (type == "GSA") timedrvgnss::GsaView(text, 46000.5, gsa);
  }
  void ShowSynchronisation(double, double, double, double) override { ++sink; }
  void DsrChanged(bool) override {}
  void CtsChanged(bool) override {}
  void SetCaption(const std::string&) override {}
  void AddLogLine(const std::string& line) override { sink += line.size(); }
  void Activate() override {}
  void Close() override { library.WindowClosed(); }
  timedrvgnss::TProjectLibrary& library;
  timedrvgnss::TGsaDisplay gsa;
  size_t sink = 0;
};

struct Ui final : timedrvgnss::IGnssModuleUi {
  timedrvgnss::IGnssWindow* CreateWindow(timedrvgnss::TProjectLibrary& library) override {
    window = std::make_unique<DecodingWindow>(library);
    return window.get();
  }
  QIcon* NewLargeIcon() override { return nullptr; }
  QIcon* NewSmallIcon() override { return nullptr; }
  void LogToShell(const std::string&) override {}
  std::unique_ptr<DecodingWindow> window;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how the rest is cut into reads and which clock mode runs.
  const size_t chunk = 1 + data[0] % 97;
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0), 1000);
  platform::ScopedClock scoped(clock);
  Ui ui;
  timedrvgnss::TProjectLibrary library(nullptr, &ui);  // no settings file, no journal
  library.ExecuteCommand(timedrvgnss::kCommandOpenWindow);
  library.bSynchroMode = true;
  library.TimeDiscret = data[0] & 0x80 ? 0 : 2147483647;
  library.HourOffset = data[0] & 0x40 ? timedrvgnss::kCorrectionMode : (data[0] % 25) - 12;
  library.bAddTransmissionTime = data[0] & 0x20;
  library.ReceiverDelayMs = data[0] & 0x10 ? 100.5 : 0;
  library.SampleFilter = data[0] & 0x08 ? 1 : 0;
  library.bMeasureOnly = (data[0] & 0x07) == 0x07;
  // The settings' millisecond reader takes the same bytes as text.
  if (const auto ms = timedrvgnss::ParseMilliseconds(std::string(reinterpret_cast<const char*>(data), size));
      ms && !std::isfinite(*ms))
    __builtin_trap();
  // Reads paced at 9600 baud, as the port stamps them, on the steady clock the module compares with.
  const double charMs = data[0] & 0x04 ? 1.0 / 0.96 : 0;
  const double chunks = static_cast<double>((size - 1) / chunk + 1);
  double tick = timedrvgnss::SteadyNowMs() - chunks * (1 + static_cast<double>(chunk) * charMs) - 1;
  for (size_t at = 1; at < size; at += chunk) {
    library.ReceiveBytes(data + at, std::min(chunk, size - at), tick, charMs);
    if (library.Assembler().Buffer().size() > timedrvgnss::kMaxSentenceBytes) __builtin_trap();
    tick += 1 + static_cast<double>(chunk) * charMs;
    clock.Advance(1);
  }
  return 0;
}
