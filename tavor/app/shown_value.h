#pragma once
// What an editor showed for one stored value. Controls clamp or cut what they are given (a spin
// box to its range, a line edit to its length), so copying an untouched control back would change
// stored data the operator never typed. A value is copied back only when its control now holds
// something other than what it was shown.
#include <optional>

namespace tavor_app {

template <typename T>
class TShownValue {
 public:
  // The control's value right after it was filled from the record.
  void Shown(const T& inControl) { shown_ = inControl; }
  // Copies the control's value into `field` when the operator changed it; that value then
  // counts as shown.
  template <typename Field, typename Convert>
  void StoreIfChanged(const T& inControl, Field& field, Convert convert) {
    if (shown_ && *shown_ == inControl) return;
    field = convert(inControl);
    shown_ = inControl;
  }
  template <typename Field>
  void StoreIfChanged(const T& inControl, Field& field) {
    StoreIfChanged(inControl, field, [](const T& v) { return static_cast<Field>(v); });
  }

 private:
  std::optional<T> shown_;
};

}  // namespace tavor_app
