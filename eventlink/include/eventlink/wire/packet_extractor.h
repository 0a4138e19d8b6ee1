#pragma once
// Cuts the received byte stream into packets: text packets '<' hex digits '>' and value
// packets 0x02 high-bit bytes 0x03. Garbage, cut and oversized packets are dropped and the
// stream resynchronises at the next start marker.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "eventlink/wire/dyn_array_stream.h"

namespace eventlink {

// The error codes of one NextPacket call, in the order met, each run of one code once.
using TErrorsArray = std::vector<int32_t>;
inline constexpr int32_t kExtractGarbageSkipped = 1;  // bytes outside any packet
inline constexpr int32_t kExtractPacketCut = 2;       // a new start marker before the end marker
inline constexpr int32_t kExtractInvalidByte = 3;     // a byte that the packet's framing cannot hold
// An oversized packet is dropped and reported as minus the bytes it had gathered.
constexpr int32_t ExtractOversizedError(size_t gathered) { return -static_cast<int32_t>(gathered); }

enum class ExtractorState : uint8_t { Searching = 0, InTextPacket = 1, InValuePacket = 2 };
enum PacketFraming : uint8_t { pfText = 0, pfValue = 1 };

class TEvPacketExtractor {
 public:
  // The installation's limit on one packet between its markers, which its event server and
  // clients share; 7,490,100 encoded bytes carry 6,553,837 bytes of a value packet's payload.
  static constexpr size_t kMaxPacketBytes = 7490100;

  void Append(const void* bytes, size_t count);

  // Completes at most one packet. True leaves its payload (the bytes between the markers) in
  // PacketData() and PacketBuffer(), and its framing in LastKind(). Call until it returns false
  // after every Append.
  bool NextPacket();

  // The payload of the packet just completed, valid until the next Append or NextPacket. A
  // packet that came whole in the appended bytes is read where it lies; nothing is copied.
  const uint8_t* PacketData() const { return packetData_; }
  size_t PacketLength() const { return packetLength_; }
  // The same bytes in a stream of their own (copied there on the first call for a packet read
  // where it lies); between packets, what a packet still open has gathered.
  const TDynArrayStream& PacketBuffer() const {
    if (packetInInput_) GatherPacket();
    return packet_;
  }
  PacketFraming LastKind() const { return lastKind_; }
  ExtractorState State() const { return state_; }
  // Bytes appended but not yet scanned.
  size_t PendingInput() const { return input_.Length() - head_; }
  // The errors of the last NextPacket call; nothing else looks at them.
  const TErrorsArray& LastErrors() const { return errors_; }

 private:
  void NoteError(int32_t code);
  void GatherPacket() const;

  TDynArrayStream input_;
  size_t head_ = 0;  // bytes of input_ already consumed; removed at the next Append
  // Payloads gathered across appends; a whole one only once PacketBuffer() asks for it.
  mutable TDynArrayStream packet_;
  mutable bool packetInInput_ = false;
  const uint8_t* packetData_ = nullptr;
  size_t packetLength_ = 0;
  ExtractorState state_ = ExtractorState::Searching;
  PacketFraming lastKind_ = pfText;
  TErrorsArray errors_;
};

}  // namespace eventlink
