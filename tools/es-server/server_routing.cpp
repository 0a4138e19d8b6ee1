// What the server does with each packet: subscriptions, monitor state, names, and routing events
// and data items to the clients that asked for them.
#include <sys/socket.h>

#include "eventlink/wire/event_packet.h"
#include "eventlink/wire/packets.h"
#include "eventlink/wire/text_packet.h"
#include "eventlink/wire/value_packet.h"
#include "server_client.h"
#include "subscription_keys.h"

namespace esserver {

using eventlink::Variant;

namespace {
// A relaxed fetch_add only keeps each count whole. It orders no other memory, so the stats are
// tallies and not a point of synchronisation.
void Bump(std::atomic<uint64_t>& counter, uint64_t by = 1) { counter.fetch_add(by, std::memory_order_relaxed); }
}  // namespace

// Called with one whole packet held by the extractor. Text framing is parsed into a record and
// value framing is decoded into a Variant. Either way the packet ends in RouteEvent, a change to
// the client, or HandleValue. Any exception from decoding, parsing or routing is caught below and
// becomes one notice.
void TEsServer::HandlePacket(Client& client, const eventlink::TEvPacketExtractor& extractor) {
  Bump(stats_.packets);
  const bool text = extractor.LastKind() == eventlink::pfText;
  // Whatever a client sends, the packet costs it at most this packet: nothing in here may end
  // the server.
  try {
    // A log or hook needs the packet itself, so the fast path is skipped whenever either is set.
    const bool observed = options_.log != LogMode::None || hook_;
    // Event packets, nearly all of the traffic, are read straight into records when nobody
    // needs to see the value itself.
    if (!text && !observed && eventlink::DecodeEventsPayload(extractor.PacketData(), extractor.PacketLength(), events_)) {
      Bump(stats_.events, events_.size());
      for (const auto& event : events_) RouteEvent(client.id, event);
      return;
    }
    const eventlink::TDynArrayStream& payload = extractor.PacketBuffer();
    LoggedPacket packet;
    packet.client = client.id;
    packet.text = text;
    // The raw bytes are copied only when a log or hook will read them.
    if (observed) packet.raw.assign(payload.View());
    if (text) {
      auto record = eventlink::ParseTextPayload(payload.View());
      // A text payload that does not parse is dropped with no log line and no notice.
      if (!record) return;
      packet.textRecord = *record;
      // A hello record is given pkHello; every other text record is treated as pkEvents.
      packet.kind = record->RecordKind == eventlink::trkHello ? eventlink::pkHello : eventlink::pkEvents;
      Log(packet);
      if (hook_) hook_(packet);
      if (record->RecordKind == eventlink::trkHello) {
        // A hello only sets the client's name. It is logged and hooked, but never routed.
        client.name = record->Text;
        return;
      }
      eventlink::TEvRecord event;
      event.EvCode = record->EvCode;
      event.Key1 = record->Key1;
      event.Key2 = record->Key2;
      event.Key3 = record->Key3;
      event.Key4 = record->Key4;
      event.Key5 = record->Key5;
      event.Time1 = record->Time1;
      // A text record carries two times, so its second time fills both Time2 and Time3.
      event.Time2 = event.Time3 = record->Time2;
      event.Text = record->Text;
      Bump(stats_.events);
      RouteEvent(client.id, event);
      return;
    }
    packet.value = eventlink::DecodeValuePayload(payload);
    const auto kind = eventlink::ReceivedPacketKind(packet.value);
    // An unrecognised value keeps kind -1 for the log and hook, and reaches no handler.
    packet.kind = kind ? *kind : -1;
    Log(packet);
    if (hook_) hook_(packet);
    if (kind) HandleValue(client, packet.value, *kind);
  } catch (const std::exception& e) {
    Notice("client " + std::to_string(client.id) + ": packet ignored: " + e.what());
  }
}

// Applies one recognised packet to the sender's filters, monitor flag or name, or routes its
// events or data. When ReadKeyList, ReadGroup or ReadClientName rejects the argument, the state
// stays as it was. Unlisted kinds are ignored.
void TEsServer::HandleValue(Client& client, const Variant& packet, int32_t kind) {
  std::vector<int32_t> k;
  switch (kind) {
    case eventlink::pkEvSubscribe:
      // Exactly six integers are required. A list of five or seven, or one holding an array or a
      // non-integer, changes nothing.
      if (ReadKeyList(packet, 6, k)) client.evFilters.AddEvFilter({k[0], k[1], k[2], k[3], k[4]}, k[5], nullptr, 0);
      break;
    case eventlink::pkEvSubscribeDelOne:
      if (ReadKeyList(packet, 6, k)) client.evFilters.DelEvFilter({k[0], k[1], k[2], k[3], k[4]}, k[5]);
      break;
    case eventlink::pkEvSubscribeDelGroup:
      if (auto group = ReadGroup(packet)) client.evFilters.DelEvGroup(*group);
      break;
    case eventlink::pkEvSubscribeClear: client.evFilters.ClearEvFilters(); break;
    // Data subscriptions arrive in wire order: Key1, Key3, Key2, Key4, group.
    case eventlink::pkDataSubscribe:
      // Swapping k[1] and k[2] restores key order. Wire [10,30,20,40,7] reaches AddDataFilter as
      // 10, 20, 30, 40, 7.
      if (ReadKeyList(packet, 5, k)) client.dataFilters.AddDataFilter(k[0], k[2], k[1], k[3], k[4], nullptr, 0);
      break;
    case eventlink::pkDataSubscribeDelOne:
      if (ReadKeyList(packet, 5, k)) client.dataFilters.DelDataFilter(k[0], k[2], k[1], k[3], k[4]);
      break;
    case eventlink::pkDataSubscribeDelGroup:
      if (auto group = ReadGroup(packet)) client.dataFilters.DelDataGroup(*group);
      break;
    case eventlink::pkDataSubscribeClear: client.dataFilters.ClearDataFilters(); break;
    case eventlink::pkMonitorOn: client.monitor = true; break;
    case eventlink::pkMonitorOff: client.monitor = false; break;
    case eventlink::pkIdentity:
      // A name that ReadClientName refuses leaves the old name in place.
      if (auto name = ReadClientName(packet)) client.name = *name;
      break;
    case eventlink::pkEvents: {
      // Events parsed from a value packet take the same route as fast-path and text events.
      const auto events = eventlink::ParseEventsPacket(packet);
      Bump(stats_.events, events.size());
      for (const auto& event : events) RouteEvent(client.id, event);
      break;
    }
    case eventlink::pkData: {
      auto data = eventlink::ParseDataPacket(packet);
      if (!data) break;
      Bump(stats_.data);
      RouteData(client.id, *data);
      break;
    }
    default: break;
  }
}

// Collects every live client whose event filters match the five keys, then encodes the event once
// into routed_ and queues the same bytes to each target. The sender is not excluded, so it
// receives its own event when it has subscribed to it.
void TEsServer::RouteEvent(int from, const eventlink::TEvRecord& event) {
  const eventlink::EvKeys keys{event.Key1, event.Key2, event.Key3, event.Key4, event.Key5};
  // targets_, matches_ and routed_ are members reused across calls, so they keep their storage
  // from one event to the next.
  std::vector<int>& targets = targets_;
  targets.clear();
  // The stores' look-up tables, not a walk through them; the vectors keep their memory.
  for (auto& [id, client] : clients_) {
    // Dropped clients, and clients with no event filters, are skipped before any matching.
    if (client->dropped || client->evFilters.EvFilterCount() == 0) continue;
    client->evFilters.CollectEvMatches(keys, matches_);
    if (!matches_.empty()) targets.push_back(id);
  }
  // Encoding runs only when some client wants the event. An event that cannot be encoded and has
  // no subscriber therefore passes with no notice.
  if (targets.empty()) return;
  routed_.Clear();
  try {
    eventlink::AppendEventPacket(event, routed_);
  } catch (const std::exception& e) {
    // A time with no calendar form cannot travel on; the sender's other events still do.
    Bump(stats_.notRouted);
    Notice("client " + std::to_string(from) + ": event " + std::to_string(event.EvCode) + " not routed: " + e.what());
    return;
  }
  // Each target is looked up again by id, and an id no longer in clients_ is skipped.
  for (int id : targets) {
    auto it = clients_.find(id);
    if (it != clients_.end()) SendBytes(*it->second, routed_);
  }
}

// Works like RouteEvent, except that a monitoring client receives every data item whether or not a
// filter matches. The target list here is a fresh local vector.
void TEsServer::RouteData(int from, const eventlink::TDataRecord& data) {
  std::vector<int> targets;
  for (auto& [id, client] : clients_)
    if (!client->dropped && (client->monitor || !client->dataFilters.CollectDataMatches(data).empty()))
      targets.push_back(id);
  if (targets.empty()) return;
  routed_.Clear();
  try {
    eventlink::AppendValuePacket(eventlink::MakeDataPacket(data), routed_);
  } catch (const std::exception& e) {
    Bump(stats_.notRouted);
    Notice("client " + std::to_string(from) + ": data item not routed: " + e.what());
    return;
  }
  for (int id : targets) {
    auto it = clients_.find(id);
    if (it != clients_.end()) SendBytes(*it->second, routed_);
  }
}

// Flushes and closes dropped clients right away instead of leaving that to the end of a chunk.
void TEsServer::Broadcast(const Variant& packet) {
  const auto bytes = eventlink::BuildValuePacket(packet);
  for (auto& [id, client] : clients_) SendBytes(*client, bytes);
  FlushPending();
  CloseDropped();
}

// Only queues the bytes; they leave at the next FlushPending or FlushClient.
void TEsServer::SendTo(Client& client, const Variant& packet) { SendBytes(client, eventlink::BuildValuePacket(packet)); }

// Packets are gathered per client and go out with one send when the chunk in hand is done
// (FlushPending), not one send per packet.
void TEsServer::SendBytes(Client& client, const eventlink::TDynArrayStream& bytes) {
  if (client.dropped) return;
  // Example: with a limit of 4096, 3000 bytes gathered and a 2000-byte packet, the client is
  // flushed first. It is dropped only if more than 2096 bytes remain unsent after that flush.
  if (client.Undelivered() + bytes.Length() > options_.limits.maxOutputBytes) {
    FlushClient(client);  // gathered bytes count only once the kernel has refused them
    if (client.Undelivered() + bytes.Length() > options_.limits.maxOutputBytes) {
      DropClient(client, "it does not read what it is sent (" + std::to_string(client.Undelivered()) +
                             " bytes undelivered, limit " + std::to_string(options_.limits.maxOutputBytes) + ")");
      return;
    }
  }
  client.out.Append(bytes.Data(), bytes.Length());
  // flushPending keeps each client listed once in pendingFlush_, however many packets it receives.
  if (!client.flushPending) {
    client.flushPending = true;
    pendingFlush_.push_back(client.id);
  }
}

// The list holds ids, so a client that is gone since its bytes were queued is skipped. The flag is
// cleared for dropped clients too, which keeps flags and list in step.
void TEsServer::FlushPending() {
  for (const int id : pendingFlush_) {
    auto it = clients_.find(id);
    if (it == clients_.end()) continue;
    it->second->flushPending = false;
    if (!it->second->dropped) FlushClient(*it->second);
  }
  pendingFlush_.clear();
}

void TEsServer::FlushClient(Client& client) {
  // Sends until the buffer is empty, the kernel would block, or send fails. MSG_NOSIGNAL stops a
  // closed peer from raising SIGPIPE.
  while (client.outHead < client.out.Length()) {
    const ssize_t n = send(client.fd, client.out.Data() + client.outHead, client.out.Length() - client.outHead,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      client.outHead += static_cast<size_t>(n);
      continue;
    }
    break;  // blocked or failed: a failure shows up as a hang-up on the next read
  }
  // Once everything is sent, a buffer that grew past kKeptBufferBytes is replaced by a fresh one
  // and a smaller buffer is only cleared. Either way outHead goes back to 0.
  if (client.outHead == client.out.Length()) {
    if (client.out.Capacity() > kKeptBufferBytes) client.out = eventlink::TDynArrayStream();
    else client.out.Clear();
    client.outHead = 0;
  }
  const bool want = client.outHead < client.out.Length();
  // Writability is watched only while bytes remain, and the watch is changed only when that need
  // flips. This keeps a drained client from being woken again and again by a socket that is always
  // writable.
  if (want != client.wantWrite) {
    client.wantWrite = want;
    queue_->ModifyWatch(client.watch, platform::MessageQueue::kReadable | (want ? platform::MessageQueue::kWritable : 0u));
  }
}

}  // namespace esserver
