#pragma once
// Assembles NMEA-0183 sentences from the bytes of the serial line. A sentence runs from its "$"
// to its CR; the LF that follows the CR completes it. Bytes outside a sentence, a sentence cut
// by a new "$", one with a bare LF, and one longer than the buffer limit are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace timedrvgnss {

// The receiver's sentences are at most 82 characters; the module keeps room for 200 bytes and
// drops the buffer once it holds more.
inline constexpr size_t kMaxSentenceBytes = 200;
// "$", a five-letter address, at least one more character, "*", two checksum digits and CR.
inline constexpr size_t kMinSentenceBytes = 11;

class TSentenceAssembler {
 public:
  // A complete sentence: the bytes from "$" to CR, and the tick (ms) at which its "$" arrived.
  using SentenceHandler = std::function<void(const std::string& buffer, double dollarTick)>;

  // Takes `count` bytes that arrived at `tick` (ms, tick counter); calls `onSentence` for each
  // sentence they complete, in order. With `msPerByte`, byte i arrived at tick + i * msPerByte
  // (bytes read together came one after another at the line's pace).
  void Feed(const uint8_t* bytes, size_t count, double tick, const SentenceHandler& onSentence, double msPerByte = 0);
  // Inside onSentence: the tick at which the LF that completed the sentence arrived.
  double LfTick() const { return lfTick_; }
  // Inside onSentence: the LF's arrival as the sentence's best-timed byte tells it. A byte is
  // never there before its turn on the line, only later (a late wake-up of the reader), so
  // every byte k of the sentence bounds its start from above by tick - (k + 1) * msPerByte; the
  // lowest bound plus the sentence's line time is the LF's arrival without the late wake-ups.
  // Equals LfTick() without msPerByte.
  double BestLfTick() const { return bestLfTick_; }

  // The sentence being assembled ("$" first), kept across stops of reception.
  const std::string& Buffer() const { return buffer_; }

 private:
  std::string buffer_;
  double dollarTick_ = 0;
  double lfTick_ = 0;
  double bestLfTick_ = 0;
  double startBound_ = 0;  // the lowest bound so far on the start of the sentence's "$"
};

}  // namespace timedrvgnss
