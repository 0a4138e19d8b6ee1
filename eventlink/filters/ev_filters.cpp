/*
 * Stores event subscriptions of five keys, where kAnyKey in a key accepts any event value, in two
 * lists. mask_ is searched by wildcard pattern and exact_ by the keys themselves. BeginEvMatch and
 * NextEvMatch match one filter at a time, while CollectEvMatches gets them all at once through
 * lookup_, hash maps keyed by key lists. Adding extends lookup_ in place, but any removal only
 * marks it stale, and the next collection rebuilds it. Both paths give wildcard entries newest
 * first, then exact ones.
 */
#include "eventlink/filters/ev_filters.h"

#include <algorithm>
#include <functional>

namespace eventlink {

namespace {
constexpr int32_t kAllWildcards = 0x1F;  // all five keys -1
}  // namespace

// Bit k is set for each key equal to kAnyKey: keys {5, -1, 7, -1, 2} give 0b01010, which is 10.
int32_t WildcardBitsOf(const EvKeys& keys) {
  int32_t bits = 0;
  for (size_t k = 0; k < keys.size(); ++k)
    if (keys[k] == kAnyKey) bits |= 1 << k;
  return bits;
}

bool EvEntryMatches(const TEvFilterEntry& entry, const EvKeys& eventKeys) {
  for (size_t k = 0; k < eventKeys.size(); ++k)
    if (entry.Keys[k] != kAnyKey && entry.Keys[k] != eventKeys[k]) return false;
  return true;
}

// The list's Compare picks which records the walk visits. The full key list and the group are then
// checked, so only an identical subscription is found.
int32_t TEvFilterList::Find(const EvKeys& keys, int32_t group) {
  key_.Keys = keys;
  key_.WildcardBits = WildcardBitsOf(keys);
  StartSearch();
  while (Next()) {
    const int32_t n = Current();
    if (n >= 0 && records_[n].Keys == keys && records_[n].Group == group) return n;
  }
  return -1;
}

void TEvFilterList::Add(const TEvFilterEntry& entry) {
  records_.push_back(entry);
  // Insert places the record by comparing against key_, so the entry must be the search key first.
  key_ = entry;
  Insert(static_cast<int32_t>(records_.size() - 1));
}

void TEvFilterList::RemoveRecord(int32_t recordNumber) {
  if (!IsRecordNumber(recordNumber)) return;
  records_.erase(records_.begin() + recordNumber);
  RemoveRecordNumber(recordNumber);
}

size_t TEvFilterList::RemoveGroup(int32_t group) {
  std::vector<int32_t> newNumbers(records_.size(), -1);
  std::vector<TEvFilterEntry> kept;
  kept.reserve(records_.size());
  for (size_t n = 0; n < records_.size(); ++n) {
    if (records_[n].Group == group) continue;
    newNumbers[n] = static_cast<int32_t>(kept.size());
    kept.push_back(records_[n]);
  }
  const size_t removed = records_.size() - kept.size();
  if (removed > 0) {
    records_ = std::move(kept);
    Renumber(newNumbers);
  }
  return removed;
}

void TEvFilterList::ClearRecords() {
  records_.clear();
  Clear();
}

// Orders by wildcard pattern only, so a search in the mask list walks every entry sharing a
// pattern.
int32_t TEvMaskFilter::Compare(int32_t recordNumber) const {
  if (!IsRecordNumber(recordNumber)) return -1;
  const int32_t bits = records_[recordNumber].WildcardBits;
  return bits < key_.WildcardBits ? 1 : bits > key_.WildcardBits ? -1 : 0;
}

int32_t TEvExactFilter::Compare(int32_t recordNumber) const {
  if (!IsRecordNumber(recordNumber)) return -1;
  const EvKeys& keys = records_[recordNumber].Keys;
  // Key5 is compared first and Key1 last.
  for (int k = 4; k >= 0; --k) {
    if (keys[k] < key_.Keys[k]) return 1;
    if (keys[k] > key_.Keys[k]) return -1;
  }
  return 0;
}

TEvFilterList& TFilterStorage::StoreFor(int32_t wildcardBits) {
  if (wildcardBits != 0) return mask_;
  return exact_;
}

size_t EvKeysHash::operator()(const EvKeys& keys) const noexcept {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  // Each key is folded in by xor and multiply, and the final shift mixes the high bits back into
  // the result.
  for (int32_t k : keys) h = (h ^ static_cast<uint32_t>(k)) * 0xFF51AFD7ED558CCDull;
  return static_cast<size_t>(h ^ (h >> 29));
}

bool TFilterStorage::AddEvFilter(const EvKeys& keys, int32_t group, TCodePointer callback,
                                 uintptr_t userData) {
  const int32_t bits = WildcardBitsOf(keys);
  TEvFilterList& store = StoreFor(bits);
  if (store.Find(keys, group) >= 0) return false;
  TEvFilterEntry entry;
  entry.Keys = keys;
  entry.WildcardBits = bits;
  entry.Group = group;
  entry.Callback = callback;
  entry.UserData = userData;
  entry.Serial = nextSerial_++;
  store.Add(entry);
  // While lookup_ is current it is extended in place, which works because Add only appends, so
  // earlier record numbers stay valid. A stale lookup_ is rebuilt by the next collection anyway.
  if (!lookup_.stale) {
    // The newest entry is visited first among its equals: it goes to the front of its list.
    const auto n = static_cast<int32_t>(store.Records().size() - 1);
    if (bits != 0 && std::find(lookup_.patterns.begin(), lookup_.patterns.end(), bits) == lookup_.patterns.end())
      lookup_.patterns.push_back(bits);
    std::vector<int32_t>& list = bits == 0               ? lookup_.exact[keys]
                                 : bits == kAllWildcards ? lookup_.everyEvent
                                                         : lookup_.wildcard[keys];
    list.insert(list.begin(), n);
  }
  return true;
}

void TFilterStorage::DelEvFilter(const EvKeys& keys, int32_t group) {
  TEvFilterList& store = StoreFor(WildcardBitsOf(keys));
  const int32_t n = store.Find(keys, group);
  if (n < 0) return;
  store.RemoveRecord(n);
  // Erasing shifts the record numbers held in lookup_, so it must be rebuilt.
  lookup_.stale = true;
  ++revision_;
}

void TFilterStorage::DelEvGroup(int32_t group) {
  if (mask_.RemoveGroup(group) + exact_.RemoveGroup(group) > 0) {
    lookup_.stale = true;
    ++revision_;
  }
}

void TFilterStorage::ClearEvFilters() {
  mask_.ClearRecords();
  exact_.ClearRecords();
  // A walk in progress moves on to the exact search, which now finds nothing.
  counter_ = 0;
  lookup_.stale = true;
  ++revision_;
}

void TFilterStorage::BeginEvMatch(const EvKeys& eventKeys) {
  eventKeys_ = eventKeys;
  exact_.SearchKey().Keys = eventKeys;
  mask_.SearchKey().Keys = eventKeys;
  // counter_ counts the mask records still to visit, walked from the back so newer entries come
  // first. 0 means the exact search is next, and -1 means it is running.
  counter_ = static_cast<int32_t>(mask_.Records().size());
}

bool TFilterStorage::NextEvMatch() {
  while (counter_ > 0) {
    // If wildcard filters were removed since the last call, the count is clamped so the index
    // stays inside the list.
    counter_ = std::min(counter_, static_cast<int32_t>(mask_.Records().size()));
    if (counter_ == 0) break;
    --counter_;
    const TEvFilterEntry& entry = mask_.Records()[counter_];
    if (EvEntryMatches(entry, eventKeys_)) {
      current_ = entry;
      return true;
    }
  }
  if (counter_ == 0) {
    // Find and Add rewrite the search key, so it is restored from eventKeys_ just before the exact
    // search starts.
    exact_.SearchKey().Keys = eventKeys_;
    exact_.StartSearch();
    counter_ = -1;
  }
  if (counter_ == -1 && exact_.Next()) {
    const int32_t n = exact_.Current();
    if (n >= 0) {
      current_ = exact_.Records()[n];
      return true;
    }
  }
  return false;
}

std::vector<TEvFilterEntry> TFilterStorage::CollectEvMatches(const EvKeys& eventKeys) {
  std::vector<TEvFilterEntry> matches;
  CollectEvMatches(eventKeys, matches);
  return matches;
}

void TFilterStorage::RefreshLookup() {
  lookup_.patterns.clear();
  lookup_.everyEvent.clear();
  lookup_.wildcard.clear();
  lookup_.exact.clear();
  // Wildcard entries are visited newest first; entries with the same key list differ only
  // in their group.
  const auto& wildcards = mask_.Records();
  for (size_t n = wildcards.size(); n-- > 0;) {
    const TEvFilterEntry& entry = wildcards[n];
    if (std::find(lookup_.patterns.begin(), lookup_.patterns.end(), entry.WildcardBits) == lookup_.patterns.end())
      lookup_.patterns.push_back(entry.WildcardBits);
    if (entry.WildcardBits == kAllWildcards)
      lookup_.everyEvent.push_back(static_cast<int32_t>(n));
    else
      lookup_.wildcard[entry.Keys].push_back(static_cast<int32_t>(n));
  }
  // Exact entries in index order, which puts equal keys newest first.
  for (size_t slot = 0; slot < exact_.IndexCount(); ++slot) {
    const int32_t n = exact_.IndexAt(slot);
    if (n >= 0 && static_cast<size_t>(n) < exact_.Records().size())
      lookup_.exact[exact_.Records()[n].Keys].push_back(n);
  }
  lookup_.stale = false;
}

void TFilterStorage::CollectEvMatches(const EvKeys& eventKeys, std::vector<TEvFilterEntry>& matches) {
  matches.clear();
  if (lookup_.stale) RefreshLookup();
  // A wildcard entry matches when the event's keys, with -1 where the entry has its
  // wildcards, equal the entry's keys: one look-up per pattern in use.
  wildcardHits_.clear();
  for (int32_t pattern : lookup_.patterns) {
    if (pattern == kAllWildcards) {
      // Entries that take every event need no look-up.
      wildcardHits_.insert(wildcardHits_.end(), lookup_.everyEvent.begin(), lookup_.everyEvent.end());
      continue;
    }
    // Example: the event {3, 8, 1, 4, 9} under pattern 0b00010 looks up {3, -1, 1, 4, 9}, which
    // finds every entry with exactly that key list.
    EvKeys masked = eventKeys;
    for (size_t k = 0; k < masked.size(); ++k)
      if (pattern & (1 << k)) masked[k] = kAnyKey;
    // An event key of -1 makes the list another pattern's, which has its own turn.
    if (WildcardBitsOf(masked) != pattern) continue;
    const auto it = lookup_.wildcard.find(masked);
    if (it != lookup_.wildcard.end()) wildcardHits_.insert(wildcardHits_.end(), it->second.begin(), it->second.end());
  }
  // Each list is already in descending record number, newest first. Hits from several patterns are
  // put back into that order by sorting, which one pattern does not need.
  if (lookup_.patterns.size() > 1) std::sort(wildcardHits_.begin(), wildcardHits_.end(), std::greater<>());
  for (int32_t n : wildcardHits_) matches.push_back(mask_.Records()[n]);
  // Skips hashing the event keys when no exact filter exists.
  if (lookup_.exact.empty()) return;
  const auto exact = lookup_.exact.find(eventKeys);
  if (exact != lookup_.exact.end())
    for (int32_t n : exact->second) matches.push_back(exact_.Records()[n]);
}

bool TFilterStorage::IsSubscribed(uint64_t serial) const {
  auto has = [serial](const std::vector<TEvFilterEntry>& records) {
    return std::any_of(records.begin(), records.end(),
                       [serial](const TEvFilterEntry& e) { return e.Serial == serial; });
  };
  return has(mask_.Records()) || has(exact_.Records());
}

size_t TFilterStorage::EvFilterCount() const {
  return mask_.Records().size() + exact_.Records().size();
}

// Numbers all filters with the wildcards first: with 3 wildcard and 2 exact entries, i = 4 is
// exact record 1. Past the end, at() throws.
const TEvFilterEntry& TFilterStorage::EvFilterAt(size_t i) const {
  const size_t wildcards = mask_.Records().size();
  return i < wildcards ? mask_.Records()[i] : exact_.Records().at(i - wildcards);
}

}  // namespace eventlink
