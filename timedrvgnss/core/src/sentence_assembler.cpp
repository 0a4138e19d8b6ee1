#include "timedrvgnss/sentence_assembler.h"

#include <algorithm>

namespace timedrvgnss {

namespace {
constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kDollar = 0x24;
}  // namespace

void TSentenceAssembler::Feed(const uint8_t* bytes, size_t count, double tick, const SentenceHandler& onSentence,
                              double msPerByte) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t byte = bytes[i];
    const double byteTick = tick + static_cast<double>(i) * msPerByte;
    const size_t length = buffer_.size();
    // The start of the "$" as this byte bounds it (k = its index in the sentence).
    const auto startBound = [&](size_t k) { return byteTick - static_cast<double>(k + 1) * msPerByte; };
    if (byte == kLf) {
      // The LF is never stored: it completes a sentence that ends in CR, or drops the fragment.
      if (length >= kMinSentenceBytes && static_cast<uint8_t>(buffer_.back()) == kCr) {
        const std::string sentence = std::move(buffer_);
        buffer_.clear();
        lfTick_ = byteTick;
        const double lineTime = static_cast<double>(length + 1) * msPerByte;
        bestLfTick_ = msPerByte > 0 ? std::min(startBound_, startBound(length)) + lineTime : byteTick;
        onSentence(sentence, dollarTick_);
      }
      buffer_.clear();
      continue;
    }
    if (byte == kDollar) {
      buffer_.assign(1, '$');
      dollarTick_ = byteTick;
      startBound_ = startBound(0);
    } else if (length > 0) {
      startBound_ = std::min(startBound_, startBound(length));
      buffer_.push_back(static_cast<char>(byte));
    }
    if (buffer_.size() > kMaxSentenceBytes) buffer_.clear();
  }
}

}  // namespace timedrvgnss
