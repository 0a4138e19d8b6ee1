// The direct event encoder against the general one, for any record a caller may hand over:
// the same bytes or the same refusal, and the packet reads back through both decoders alike.
// Texts are the input's bytes as they come (UTF-8 or not, any length), times anything from
// ordinary days to NaN.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "eventlink/wire/event_packet.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"

namespace {

using Bytes = std::vector<uint8_t>;

double AnyTime(FuzzedDataProvider& provider) {
  if (provider.ConsumeBool()) return provider.ConsumeFloatingPoint<double>();
  return provider.ConsumeFloatingPointInRange<double>(-700000.0, 3000000.0);
}

template <typename Build>
std::optional<Bytes> Encoded(Build&& build) {
  try {
    eventlink::TDynArrayStream out;
    build(out);
    return Bytes(out.Data(), out.Data() + out.Length());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  eventlink::TEvRecord event;
  event.EvCode = provider.ConsumeIntegral<int32_t>();
  event.Key1 = provider.ConsumeIntegral<int32_t>();
  event.Key2 = provider.ConsumeIntegral<int32_t>();
  event.Key3 = provider.ConsumeIntegral<int32_t>();
  event.Key4 = provider.ConsumeIntegral<int32_t>();
  event.Key5 = provider.ConsumeIntegral<int32_t>();
  event.Time1 = AnyTime(provider);
  event.Time2 = provider.ConsumeBool() ? event.Time1 : AnyTime(provider);
  event.Time3 = provider.ConsumeBool() ? event.Time2 : AnyTime(provider);
  event.Text = provider.ConsumeRemainingBytesAsString();

  const auto direct = Encoded([&](eventlink::TDynArrayStream& out) { eventlink::AppendEventPacket(event, out); });
  const auto general = Encoded([&](eventlink::TDynArrayStream& out) {
    const auto packet = eventlink::BuildValuePacket(eventlink::MakeEventsPacket(event));
    out.Append(packet.Data(), packet.Length());
  });
  if (direct != general) __builtin_trap();
  if (!direct) return 0;

  const uint8_t* payload = direct->data() + 1;  // between the markers
  const size_t count = direct->size() - 2;
  std::vector<eventlink::TEvRecord> read;
  if (!eventlink::DecodeEventsPayload(payload, count, read)) __builtin_trap();
  if (read != eventlink::ParseEventsPacket(eventlink::DecodeValuePayload(payload, count))) __builtin_trap();
  return 0;
}
