#include "eventlink/wire/packet_extractor.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text.h"

namespace eventlink {

namespace {
constexpr uint8_t kTextStart = '<';
constexpr uint8_t kTextEnd = '>';
constexpr uint8_t kValueStart = 0x02;
constexpr uint8_t kValueEnd = 0x03;

// The index of the first byte from `i` on without its high bit, or `stop`: the body of a
// value packet, sixteen bytes to a step (the sign bits of sixteen bytes are one SSE2 mask).
size_t SkipHighBitBytes(const uint8_t* data, size_t i, size_t stop) {
#if defined(__SSE2__)
  while (i + 16 <= stop) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const unsigned clear = ~static_cast<unsigned>(_mm_movemask_epi8(block)) & 0xFFFFu;
    if (clear != 0) return i + static_cast<size_t>(__builtin_ctz(clear));
    i += 16;
  }
#endif
  while (i + 8 <= stop) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    const uint64_t clear = ~word & 0x8080808080808080ull;
    if (clear != 0) return i + static_cast<size_t>(__builtin_ctzll(clear) / 8);
    i += 8;
  }
  while (i < stop && (data[i] & 0x80) != 0) ++i;
  return i;
}
}  // namespace

void TEvPacketExtractor::GatherPacket() const {
  packet_.Clear();
  packet_.Append(packetData_, packetLength_);
  packetInInput_ = false;
}

void TEvPacketExtractor::Append(const void* bytes, size_t count) {
  packetInInput_ = false;
  packetData_ = nullptr;
  packetLength_ = 0;
  // Consumed bytes leave the front lazily, once per append instead of once per packet.
  if (head_ > 0) {
    input_.DeleteRange(0, static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
  input_.Append(bytes, count);
}

void TEvPacketExtractor::NoteError(int32_t code) {
  if (errors_.empty() || errors_.back() != code) errors_.push_back(code);
}

bool TEvPacketExtractor::NextPacket() {
  errors_.clear();
  packetInInput_ = false;
  packetData_ = nullptr;
  packetLength_ = 0;
  const uint8_t* data = input_.Data();
  const size_t len = input_.Length();
  size_t i = head_;
  size_t start = head_;  // a packet continued from an earlier call resumes at the front
  bool completed = false;

  while (i < len && !completed) {
    if (state_ == ExtractorState::Searching) {
      const uint8_t b = data[i++];
      if (b == kTextStart || b == kValueStart) {
        state_ = b == kTextStart ? ExtractorState::InTextPacket : ExtractorState::InValuePacket;
        packet_.Clear();
        start = i;
      } else {
        NoteError(kExtractGarbageSkipped);
      }
      continue;
    }

    const bool text = state_ == ExtractorState::InTextPacket;
    // Advance over the packet's bytes, but never past the size limit plus one.
    const size_t budget = kMaxPacketBytes - std::min(packet_.Length(), kMaxPacketBytes);
    const size_t stop = std::min(len, start + budget + 1);
    if (text) {
      while (i < stop && platform::IsHexDigit(static_cast<char>(data[i]))) ++i;
    } else {
      i = SkipHighBitBytes(data, i, stop);
    }
    const bool oversized = i - start > budget;
    if (oversized) {
      NoteError(ExtractOversizedError(packet_.Length()));
      packet_.Clear();
      state_ = ExtractorState::Searching;
      continue;  // the rest of the long packet is skipped as garbage
    }
    if (i == len) {
      // Cut by the end of the input: keep what we have; the next append continues it.
      packet_.Append(data + start, i - start);
      break;
    }
    const uint8_t b = data[i];
    if (b == kTextStart || b == kValueStart) {
      NoteError(kExtractPacketCut);
      state_ = ExtractorState::Searching;  // the marker starts the next packet
    } else if (b == (text ? kTextEnd : kValueEnd)) {
      if (packet_.Length() == 0) {
        // Whole in the input: read where it lies.
        packetData_ = data + start;
        packetLength_ = i - start;
        packetInInput_ = true;
      } else {
        packet_.Append(data + start, i - start);
        packetData_ = packet_.Data();
        packetLength_ = packet_.Length();
      }
      ++i;
      lastKind_ = text ? pfText : pfValue;
      state_ = ExtractorState::Searching;
      completed = true;
    } else {
      ++i;
      NoteError(kExtractInvalidByte);
      state_ = ExtractorState::Searching;
    }
  }

  head_ = i;
  if (head_ == len) {
    input_.Clear();
    head_ = 0;
  }
  return completed;
}

}  // namespace eventlink
