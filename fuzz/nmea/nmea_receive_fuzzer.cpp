// Feeds arbitrary bytes, in chunks of arbitrary sizes, to the receive path of the GNSS module:
// every complete sentence goes through the clock-setting attempt in both modes (against a fake
// clock) and through the RMC and GSA display decoders, as the module does with it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "timedrvgnss/clock_setting.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/nmea_views.h"
#include "timedrvgnss/sentence_assembler.h"

namespace {

size_t g_sink = 0;

void HandleSentence(const std::string& buffer, double dollarTick, platform::FakeClock& clock) {
  using namespace timedrvgnss;
  if (buffer.size() < kMinSentenceBytes || buffer.size() > kMaxSentenceBytes || buffer[0] != '$') __builtin_trap();
  for (int32_t offset : {kCorrectionMode, 3, -12}) {
    TSyncParams params;
    params.HourOffset = offset;
    params.DelayMs = dollarTick;
    params.EarliestTarget = platform::EncodeDate(2026, 1, 1);
    const TSyncAttempt attempt = AttemptClockSetting(buffer, params, clock);
    g_sink += static_cast<size_t>(attempt.Outcome);
  }
  const std::string text = DisplayText(buffer);
  const std::string type = SentenceType(text);
  if (type == "RMC") g_sink += RmcView(text, clock.Now()).Time.size();
  static TGsaDisplay gsa;
  if (type == "GSA") GsaView(text, clock.Now(), gsa);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses how the rest is cut into reads, as a serial line hands bytes over.
  const size_t chunk = 1 + data[0] % 97;
  platform::FakeClock clock(platform::EncodeDateTime(2027, 3, 1, 12, 0, 0, 0));
  timedrvgnss::TSentenceAssembler assembler;
  double tick = 0;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    assembler.Feed(data + at, n, tick, [&](const std::string& buffer, double dollarTick) {
      HandleSentence(buffer, tick - dollarTick, clock);
    });
    tick += 1;
    if (assembler.Buffer().size() > timedrvgnss::kMaxSentenceBytes) __builtin_trap();
  }
  return 0;
}
