#pragma once
// Texts of the 64 status bits of a value: built-in texts, each replaced by its registry value
// when one exists. The library loads one table when it is loaded and keeps it.
#include <array>
#include <mutex>
#include <cstdint>
#include <string>

#include "TesTools.h"

namespace testools {

// The invalid-argument result code of the platform (E_INVALIDARG).
inline constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);

class StatusTexts {
 public:
  static constexpr int kTextCount = 256;

  // Built-in texts only.
  StatusTexts();
  // Built-in texts overridden by the registry's "Statuses" key; values that are not texts
  // are passed over.
  static StatusTexts FromRegistry();

  const std::string& BitText(int bit) const { return texts_[static_cast<size_t>(bit)]; }
  const std::string& AbsentFormat() const { return absentFormat_; }
  const std::string& ReliableText() const { return reliable_; }

  // Appends the texts of the set bits (0..63); a bit without text by `format`, or by the
  // absent-bit format when `format` is empty. With no bit set and addReliable, the
  // reliable-value text. Answers 0, or kInvalidArgument for a null list.
  int32_t AppendTo(TStringList* list, bool addReliable, uint64_t status, const std::string& format) const;

 private:
  std::array<std::string, kTextCount> texts_;
  std::string absentFormat_;
  std::string reliable_;
};

// `format` with each %d-like conversion (flags, width and precision allowed: %d, %.d, %3d, %u,
// %x, %s) replaced by `number` and %% by %; anything else is copied as it stands.
std::string FormatWithNumber(const std::string& format, int64_t number);

// The cyclic sequence number 129..255, safe from any thread.
class SequenceNumber {
 public:
  static constexpr uint8_t kFirst = 129;  // numbers keep the high bit set
  uint8_t Next();

 private:
  std::mutex mutex_;
  uint8_t value_ = kFirst;
};

}  // namespace testools
