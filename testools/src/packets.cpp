/*
 * Converts TPacket contents to and from hex text and raw byte images, reads packets from a file
 * descriptor, builds command packets and reads the abonent number from a packet header. UsedLength
 * clamps Len to the data area before the hex dump walks Data.
 */
#include "testools/packets.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "testools/routes.h"

namespace testools {

int UsedLength(const TPacket& packet) { return std::clamp(packet.Len, 0, kPacketDataSize); }

std::string PacketToString(const TPacket& packet) {
  std::string text;
  const int len = UsedLength(packet);
  text.reserve(static_cast<size_t>(len) * 3);
  for (int i = 0; i < len; ++i) {
    // Each byte becomes two uppercase hex digits and an underscore: bytes 0A FF give "0A_FF_".
    text += platform::UpperHexDigit(packet.Data[i] >> 4);
    text += platform::UpperHexDigit(packet.Data[i]);
    text += '_';
  }
  return text;
}

void StringToPacket(const std::string& text, TPacket& packet) {
  // Digits beyond the 512 that fill the data area are ignored.
  std::string digits;
  for (char c : text) {
    // Non-hex characters, underscores included, are skipped, so the output of PacketToString reads
    // back in.
    if (platform::HexDigitValue(c) >= 0 && digits.size() < 2 * kPacketDataSize) digits += c;
  }
  // An odd digit count leaves the last digit as a byte of its own value: "ABC" gives AB and 0C.
  packet.Len = static_cast<int32_t>((digits.size() + 1) / 2);
  for (int i = 0; i < packet.Len; ++i) {
    const size_t first = static_cast<size_t>(2 * i);
    if (first + 1 < digits.size()) {
      packet.Data[i] = static_cast<uint8_t>(platform::HexDigitValue(digits[first]) * 16 + platform::HexDigitValue(digits[first + 1]));
    } else {
      packet.Data[i] = static_cast<uint8_t>(platform::HexDigitValue(digits[first]));
    }
  }
}

std::string PacketToOleString(const TPacket& packet) {
  // The whole struct as raw bytes, including Len and the unused tail of Data.
  return std::string(reinterpret_cast<const char*>(&packet), sizeof(TPacket));
}

void OleStringToPacket(const std::string& bytes, TPacket& packet) {
  // A shorter string fills only the front of the packet, and the rest keeps its old bytes.
  std::memcpy(&packet, bytes.data(), std::min(bytes.size(), sizeof(TPacket)));
}

bool ReadFromFileToPacket(int fd, TPacket& packet) {
  ssize_t got;
  do {
    got = ::read(fd, packet.Data, kReadChunkLimit);
  } while (got < 0 && errno == EINTR);
  packet.Len = got < 0 ? 0 : static_cast<int32_t>(got);
  return got >= 0;
}

void SetCommandInPacket(TPacket& packet, uint16_t command, const std::string& text) {
  packet = TPacket{};
  const size_t textLen = std::min(text.size(), static_cast<size_t>(kCommandTextLimit));
  // Framed as 0x02, the command's high byte, its low byte, the text, then 0x03: command 0x0102
  // with "AB" gives 02 01 02 41 42 03 and Len 6.
  packet.Data[0] = 0x02;
  packet.Data[1] = static_cast<uint8_t>(command >> 8);
  packet.Data[2] = static_cast<uint8_t>(command & 0xFF);
  std::memcpy(packet.Data + 3, text.data(), textLen);
  packet.Data[3 + textLen] = 0x03;
  packet.Len = static_cast<int32_t>(textLen + 4);
}

void ShiftBytesToRightInPacket(TPacket& packet, uint8_t position, uint8_t count) {
  // The bytes up to index 254 move; a gap that reaches past them moves nothing.
  const int moved = 255 - position - count;
  // Opens a gap of count bytes at position: position 10 with count 3 moves bytes 10..251 to
  // 13..254, and the gap keeps its old bytes.
  if (moved > 0) std::memmove(packet.Data + position + count, packet.Data + position, static_cast<size_t>(moved));
  packet.Len = std::min(packet.Len + count, kPacketDataSize);
}

uint16_t GetAbonentFromRxPacket(const TPacket& packet) {
  if (packet.Len <= 4) return 0;
  // Reads bytes 1 and 2, high byte first; packets of four bytes or fewer give 0.
  return static_cast<uint16_t>(packet.Data[1] * 256 + packet.Data[2]);
}

uint16_t GetAbonentFromTxPacket(const TPacket& packet) {
  if (packet.Len <= 4) return 0;
  return MirrRoute(testools::GetAbonentFromRxPacket(packet));
}

}  // namespace testools
