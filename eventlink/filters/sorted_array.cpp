/*
 * Keeps index_, record numbers ordered by the derived Compare, which answers 1 when a record sorts
 * before the search key, 0 when equal and -1 after. position_ is one search's cursor:
 * kSearchStarted until the first Next binary-searches, then a slot. It becomes kNoPosition when
 * the equal run ends or Insert, Renumber or Clear reset it.
 */
#include "eventlink/filters/sorted_array.h"

#include <algorithm>

namespace eventlink {

void TSortedArray::Clear() {
  index_.clear();
  position_ = kNoPosition;
}

void TSortedArray::LowerBound() {
  // Binary search for the first slot that does not sort before the key.
  size_t low = 0, high = index_.size();
  while (low < high) {
    const size_t mid = low + (high - low) / 2;
    // Example: compared keys [2, 4, 4, 7] with key 4 end with low 1, the first 4.
    if (Compare(index_[mid]) == 1)
      low = mid + 1;
    else
      high = mid;
  }
  position_ = static_cast<int32_t>(low);
}

void TSortedArray::Insert(int32_t recordNumber) {
  LowerBound();
  // Inserting at the lower bound puts a new record before older equal ones, so equal records come
  // newest first.
  index_.insert(index_.begin() + position_, recordNumber);
  position_ = kNoPosition;
}

bool TSortedArray::Next() {
  if (position_ == kNoPosition) return false;
  if (position_ == kSearchStarted)
    LowerBound();
  else
    ++position_;
  if (static_cast<size_t>(position_) < index_.size() && Compare(index_[position_]) == 0) return true;
  position_ = kNoPosition;
  return false;
}

int32_t TSortedArray::Current() const {
  if (position_ < 0 || static_cast<size_t>(position_) >= index_.size()) return -1;
  const int32_t n = index_[position_];
  return IsRecordNumber(n) ? n : -1;
}

void TSortedArray::RemoveRecordNumber(int32_t n) {
  auto it = std::find(index_.begin(), index_.end(), n);
  if (it != index_.end()) index_.erase(it);
  // Numbers above n drop by one, following the erase of record n from the record vector.
  for (int32_t& slot : index_)
    if (slot > n) --slot;
}

void TSortedArray::Renumber(const std::vector<int32_t>& newNumbers) {
  std::vector<int32_t> kept;
  kept.reserve(index_.size());
  for (int32_t n : index_) {
    if (n >= 0 && static_cast<size_t>(n) < newNumbers.size() && newNumbers[n] >= 0)
      kept.push_back(newNumbers[n]);
  }
  index_ = std::move(kept);
  position_ = kNoPosition;
}

}  // namespace eventlink
