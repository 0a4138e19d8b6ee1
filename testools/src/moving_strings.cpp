/*
 * Keeps strings behind int32 handles in a process-wide map guarded by one mutex.
 * StringToIntegerAddress stores a copy and returns its handle. Extract and insert edit the stored
 * text in place, Peek reads it, and IntegerAddressToString reads it and frees the handle. Each
 * record keeps a counted length that moves with every edit, and reading returns only that many
 * leading characters.
 */
#include "testools/moving_strings.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace testools {

namespace {

struct TMovingString {
  int32_t Len = 0;   // characters that count
  std::string Text;
};

class HandleRegistry {
 public:
  int32_t Add(const std::string& text) {
    std::lock_guard lock(mutex_);
    do {
      // Handles run from 1 to INT32_MAX and then wrap back to 1, skipping any still in use, so 0
      // and negative handles are never handed out.
      next_ = next_ == INT32_MAX ? 1 : next_ + 1;
    } while (strings_.count(next_) != 0);
    strings_[next_] = TMovingString{static_cast<int32_t>(text.size()), text};
    return next_;
  }

  // Runs fn on the record under the lock and returns false when the handle is unknown.
  template <typename Fn>
  bool With(int32_t handle, Fn fn) {
    std::lock_guard lock(mutex_);
    auto it = strings_.find(handle);
    if (it == strings_.end()) return false;
    fn(it->second);
    return true;
  }

  bool Release(int32_t handle, TMovingString& out) {
    std::lock_guard lock(mutex_);
    auto it = strings_.find(handle);
    if (it == strings_.end()) return false;
    out = std::move(it->second);
    strings_.erase(it);
    return true;
  }

  size_t Size() {
    std::lock_guard lock(mutex_);
    return strings_.size();
  }

 private:
  std::mutex mutex_;
  int32_t next_ = 0;
  std::unordered_map<int32_t, TMovingString> strings_;
};

HandleRegistry& Registry() {
  static HandleRegistry registry;
  return registry;
}

}  // namespace

int32_t StringToIntegerAddress(const std::string& text) { return Registry().Add(text); }

bool ExtractStringFromIntegerAddress(int32_t handle, int32_t from, int32_t count, std::string& text) {
  text.clear();
  bool exact = false;
  const bool live = Registry().With(handle, [&](TMovingString& s) {
    // A start before the first character counts from the first, for copy and delete alike.
    const size_t start = static_cast<size_t>(std::max(from, 1) - 1);
    const size_t wanted = static_cast<size_t>(std::max(count, 0));
    if (start < s.Text.size()) {
      text = s.Text.substr(start, wanted);
      s.Text.erase(start, text.size());
      s.Len -= static_cast<int32_t>(text.size());
    }
    // True only for a live handle when exactly count characters came out: with "abcdef", from 5
    // and count 4, "ef" is removed and returned but the call returns false.
    exact = text.size() == wanted;
  });
  return live && exact;
}

bool InsertStringToIntegerAddress(const std::string& text, int32_t handle, int32_t index) {
  return Registry().With(handle, [&](TMovingString& s) {
    // The index is 1-based and clamped to the end, so indexes of 1 or less insert at the front and
    // large ones append.
    const size_t at = std::min(static_cast<size_t>(std::max(index, 1) - 1), s.Text.size());
    s.Text.insert(at, text);
    s.Len += static_cast<int32_t>(text.size());
  });
}

namespace {
// The first Len characters of Text, Len kept within the text.
std::string CountedText(const TMovingString& s) {
  return s.Text.substr(0, static_cast<size_t>(std::clamp<int64_t>(s.Len, 0, static_cast<int64_t>(s.Text.size()))));
}
}  // namespace

bool IntegerAddressToString(int32_t handle, std::string& text) {
  TMovingString s;
  // Release moves the record out and erases it, so the handle can be handed out again later.
  if (!Registry().Release(handle, s)) {
    text.clear();
    return false;
  }
  text = CountedText(s);
  return true;
}

bool PeekIntegerAddress(int32_t handle, std::string& text) {
  text.clear();
  return Registry().With(handle, [&](TMovingString& s) { text = CountedText(s); });
}

size_t LiveStringHandles() { return Registry().Size(); }

}  // namespace testools
