/*
 * Keeps data subscriptions in records_ with a sorted index over them, ordered by Key4, Key2, Key3,
 * then Key1. There are no wildcards, so a record matches only when all four keys are equal. Every
 * lookup first writes the wanted keys into key_ and then walks the run of equal records with
 * StartSearch, Next and Current. Each removal shifts record numbers, so it updates the index to
 * match and bumps revision_.
 */
#include "eventlink/filters/data_filter_storage.h"

#include <algorithm>

namespace eventlink {

// Answers 1 when the record sorts before the search key and 0 when equal. It answers -1 when the
// record sorts after it or the number is out of range.
int32_t TDataFilterStorage::Compare(int32_t recordNumber) const {
  if (!IsRecordNumber(recordNumber)) return -1;
  const TDataFilterEntry& e = records_[recordNumber];
  const int32_t mine[4] = {e.Key4, e.Key2, e.Key3, e.Key1};
  const int32_t wanted[4] = {key_.Key4, key_.Key2, key_.Key3, key_.Key1};
  for (int k = 0; k < 4; ++k) {
    if (mine[k] < wanted[k]) return 1;
    if (mine[k] > wanted[k]) return -1;
  }
  return 0;
}

int32_t TDataFilterStorage::Find(int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                                 int32_t group) {
  key_.Key1 = key1;
  key_.Key2 = key2;
  key_.Key3 = key3;
  key_.Key4 = key4;
  StartSearch();
  while (Next()) {
    const int32_t n = Current();
    if (n >= 0 && records_[n].Group == group) return n;
  }
  return -1;
}

bool TDataFilterStorage::AddDataFilter(int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                                       int32_t group, TCodePointer callback, uintptr_t userData) {
  // The same four keys stored with the same group count as a duplicate and are refused.
  if (Find(key1, key2, key3, key4, group) >= 0) return false;
  TDataFilterEntry entry{key1, key2, key3, key4, group, callback, userData, nextSerial_++};
  records_.push_back(entry);
  Insert(static_cast<int32_t>(records_.size() - 1));  // the search key still holds the keys
  return true;
}

void TDataFilterStorage::DelDataFilter(int32_t key1, int32_t key2, int32_t key3, int32_t key4,
                                       int32_t group) {
  const int32_t n = Find(key1, key2, key3, key4, group);
  if (n < 0) return;
  // Erasing shifts later records down by one, and RemoveRecordNumber drops the slot and lowers
  // higher numbers to match.
  records_.erase(records_.begin() + n);
  RemoveRecordNumber(n);
  ++revision_;
}

void TDataFilterStorage::DelDataGroup(int32_t group) {
  // newNumbers maps each old record number to its new one, or -1 when removed: groups [1, 2, 1]
  // with group 1 removed give [-1, 0, -1].
  std::vector<int32_t> newNumbers(records_.size(), -1);
  std::vector<TDataFilterEntry> kept;
  kept.reserve(records_.size());
  for (size_t n = 0; n < records_.size(); ++n) {
    if (records_[n].Group == group) continue;
    newNumbers[n] = static_cast<int32_t>(kept.size());
    kept.push_back(records_[n]);
  }
  if (kept.size() == records_.size()) return;
  records_ = std::move(kept);
  Renumber(newNumbers);
  ++revision_;
}

void TDataFilterStorage::ClearDataFilters() {
  records_.clear();
  Clear();
  ++revision_;
}

void TDataFilterStorage::BeginDataMatch(const TDataRecord& record) {
  key_ = record;
  StartSearch();
}

std::vector<TDataFilterEntry> TDataFilterStorage::CollectDataMatches(const TDataRecord& record) {
  std::vector<TDataFilterEntry> matches;
  BeginDataMatch(record);
  while (Next()) {
    const int32_t n = Current();
    if (n >= 0) matches.push_back(records_[n]);
  }
  return matches;
}

bool TDataFilterStorage::IsSubscribed(uint64_t serial) const {
  return std::any_of(records_.begin(), records_.end(),
                     [serial](const TDataFilterEntry& e) { return e.Serial == serial; });
}

}  // namespace eventlink
