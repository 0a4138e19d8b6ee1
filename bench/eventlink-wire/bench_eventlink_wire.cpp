// Codec and matching throughput of the event-server client core.
#include <benchmark/benchmark.h>

#include "eventlink/filters/ev_filters.h"
#include "eventlink/wire/event_packet.h"
#include "eventlink/wire/packet_extractor.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/value_packet.h"
#include "platform/datetime.h"

namespace {

using namespace eventlink;

TEvRecord SampleEvent() {
  TEvRecord e;
  e.EvCode = 0x40000 | 1201;
  e.Key1 = 12;
  e.Key2 = 3400;
  e.Key3 = 7;
  e.Key4 = 1;
  e.Key5 = 0;
  e.Time1 = platform::EncodeDateTime(2024, 7, 15, 12, 30, 1, 250);
  e.Time2 = e.Time1 + platform::kOneMs;
  e.Time3 = e.Time2;
  e.Text = "Отказ канала связи 3";
  return e;
}

// Building one event's value packet, as SendEvent does: straight from the record.
void BM_BuildEventPacket(benchmark::State& state) {
  const TEvRecord event = SampleEvent();
  TDynArrayStream out;
  for (auto _ : state) {
    out.Clear();
    AppendEventPacket(event, out);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(out.Length());
}
BENCHMARK(BM_BuildEventPacket);

// Packets of a stream as a source sends them: keys counting up, times a millisecond apart (their
// doubles fall on either side of the whole millisecond in no regular pattern).
void BM_BuildEventPacketsOfAStream(benchmark::State& state) {
  TEvRecord event = SampleEvent();
  const double start = event.Time1;
  TDynArrayStream out;
  int32_t i = 0;
  for (auto _ : state) {
    event.Key1 = i;
    event.Time1 = start + i * platform::kOneMs;
    event.Time2 = event.Time3 = event.Time1;
    ++i;
    out.Clear();
    AppendEventPacket(event, out);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildEventPacketsOfAStream);

// The same packet through a Variant tree and the general encoder (every other packet kind).
void BM_BuildEventPacketGeneral(benchmark::State& state) {
  const TEvRecord event = SampleEvent();
  TDynArrayStream out;
  for (auto _ : state) {
    out.Clear();
    AppendValuePacket(MakeEventsPacket(event), out);
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildEventPacketGeneral);

TDynArrayStream SampleStream(int packets) {
  TDynArrayStream stream;
  for (int i = 0; i < packets; ++i) {
    TEvRecord event = SampleEvent();
    event.Key1 = i;  // events differ, as they do on a real link
    event.Time1 += i * platform::kOneMs;
    AppendEventPacket(event, stream);
  }
  return stream;
}

// Extracting and decoding event packets that arrive 64 to a read, as es-server and the
// client's receive path do: straight into records.
void BM_ExtractAndDecodeEventPackets(benchmark::State& state) {
  constexpr int kPerRead = 64;
  const TDynArrayStream stream = SampleStream(kPerRead);
  TEvPacketExtractor extractor;
  std::vector<TEvRecord> events;
  int64_t count = 0;
  for (auto _ : state) {
    extractor.Append(stream.Data(), stream.Length());
    while (extractor.NextPacket()) {
      if (!DecodeEventsPayload(extractor.PacketData(), extractor.PacketLength(), events)) break;
      count += static_cast<int64_t>(events.size());
    }
  }
  if (count != state.iterations() * kPerRead) state.SkipWithError("events lost");
  state.SetItemsProcessed(count);
}
BENCHMARK(BM_ExtractAndDecodeEventPackets);

// The same through the general decoder and a Variant tree.
void BM_ExtractAndDecodeEventPacketsGeneral(benchmark::State& state) {
  constexpr int kPerRead = 64;
  const TDynArrayStream stream = SampleStream(kPerRead);
  TEvPacketExtractor extractor;
  int64_t events = 0;
  for (auto _ : state) {
    extractor.Append(stream.Data(), stream.Length());
    while (extractor.NextPacket()) {
      const ReceivedPacket packet = ClassifyReceivedPacket(DecodeValuePayload(extractor.PacketBuffer()));
      events += static_cast<int64_t>(packet.events.size());
    }
  }
  if (events != state.iterations() * kPerRead) state.SkipWithError("events lost");
  state.SetItemsProcessed(events);
}
BENCHMARK(BM_ExtractAndDecodeEventPacketsGeneral);

void Callback() {}

// Matching one event against N exact and 100 wildcard subscriptions (Key1 given, the other
// keys wildcards). Every event matches its one exact subscription and exactly one wildcard,
// so each iteration walks all 100 wildcard entries (99 rejected, one collected) and finds the
// exact entry among N: two matches per event.
void BM_MatchEvent(benchmark::State& state) {
  constexpr int kWildcards = 100;
  constexpr int64_t kMatchesPerEvent = 2;
  const auto exactCount = static_cast<int>(state.range(0));
  TFilterStorage store;
  for (int i = 0; i < exactCount; ++i)
    store.AddEvFilter({i % 100, i / 100, 7, 1, i % 3}, 1, Callback, 0);
  // The events' Key1 runs over 0..99, so each event meets the wildcard of its own Key1.
  for (int i = 0; i < kWildcards; ++i) store.AddEvFilter({i, -1, -1, -1, -1}, 1, Callback, 0);
  int64_t matches = 0;
  int64_t i = 0;
  std::vector<TEvFilterEntry> collected;  // as the dispatch keeps it from one event to the next
  for (auto _ : state) {
    const int k = static_cast<int>((i++ * 7919) % exactCount);
    store.CollectEvMatches({k % 100, k / 100, 7, 1, k % 3}, collected);
    matches += static_cast<int64_t>(collected.size());
  }
  if (matches != state.iterations() * kMatchesPerEvent) state.SkipWithError("wrong match count");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchEvent)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
