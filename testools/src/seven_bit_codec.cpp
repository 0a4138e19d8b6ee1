#include "testools/seven_bit_codec.h"

#include <cstring>

#include "platform/seven_bit.h"
#include "testools/packets.h"

namespace testools {

void PackPacket(TPacket& packet) {
  const int len = packet.Len;
  if (len <= 0 || len > kPackableLimit) return;
  uint8_t plain[kPackableLimit];
  std::memcpy(plain, packet.Data, static_cast<size_t>(len));
  platform::SevenBitEncode(plain, static_cast<size_t>(len), packet.Data);
  packet.Len = static_cast<int32_t>(platform::SevenBitEncodedLength(static_cast<size_t>(len)));
}

void UnPackPacket(TPacket& packet) {
  const auto len = static_cast<size_t>(UsedLength(packet));
  if (len == 0) return;
  // A set flag bit leaves the byte as it came: the packets' own rule for damaged data.
  platform::SevenBitDecode(packet.Data, len, packet.Data, platform::SevenBitDecoding::kClearOnly);
  packet.Len = static_cast<int32_t>(platform::SevenBitDecodedLength(len));
}

}  // namespace testools
