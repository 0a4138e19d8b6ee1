// Built against the installed TesTools.h with pkg-config only: a packet checksum of a known
// text through the library: CRC-16/XMODEM of "123456789" is 0x31C3, and the library sets bits 15
// and 7 of its packet checksums.
#include <TesTools.h>

#include <cstdio>
#include <cstring>

int main() {
  TPacket packet;
  const char* text = "123456789";
  packet.Len = static_cast<int32_t>(std::strlen(text));
  std::memcpy(packet.Data, text, packet.Len);
  const uint16_t crc = Calc16Crc(packet, 0, static_cast<uint8_t>(packet.Len));
  std::printf("TesTools: CRC-16 0x%04X\n", crc);
  return crc == (0x31C3 | 0x8080) ? 0 : 1;
}
