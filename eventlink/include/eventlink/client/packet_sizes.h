#pragma once
// The sizes of the packets in a connection's send buffer, first to last: one is added with
// every packet queued and the first ones are taken as the kernel takes whole packets. A vector
// and the index of its first live entry, where a deque cost a call for every packet added; the
// entries taken are dropped once they are all of the vector, or at least half of a long one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eventlink {

class TPacketSizes {
 public:
  bool empty() const { return head_ == sizes_.size(); }
  size_t size() const { return sizes_.size() - head_; }
  uint32_t front() const { return sizes_[head_]; }
  void push_back(uint32_t size) { sizes_.push_back(size); }
  void pop_front() {
    if (++head_ == sizes_.size()) {
      clear();
    } else if (head_ >= kDropTakenFrom && head_ * 2 >= sizes_.size()) {
      sizes_.erase(sizes_.begin(), sizes_.begin() + static_cast<ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  void clear() {
    sizes_.clear();
    head_ = 0;
  }
  // Keeps the first `count` (no more than there are).
  void resize(size_t count) { sizes_.resize(head_ + count); }
  const uint32_t* begin() const { return sizes_.data() + head_; }
  const uint32_t* end() const { return sizes_.data() + sizes_.size(); }
  void append(const uint32_t* first, const uint32_t* last) { sizes_.insert(sizes_.end(), first, last); }

 private:
  static constexpr size_t kDropTakenFrom = 4096;
  std::vector<uint32_t> sizes_;
  size_t head_ = 0;
};

}  // namespace eventlink
