// Exports: packet text forms, framing, encoding, checksums and abonents.
#include "TesTools.h"
#include "c_boundary.h"
#include "testools/checksums.h"
#include "testools/packets.h"
#include "testools/seven_bit_codec.h"

using testools::boundary::BytesIn;
using testools::boundary::TextIn;
using testools::boundary::TextOut;

// A null packet reads as an empty one and takes nothing.
extern "C" {
// A null packet gives empty text here, so the answer is 0. Otherwise the buffer is filled by the
// header's rule: at most size - 1 bytes and a NUL, with the full length answered.
int32_t PacketToString(const TPacket* packet, char* text, int32_t size) {
  return TextOut(packet ? testools::PacketToString(*packet) : std::string(), text, size);
}
// With a null packet nothing is parsed. A null text still reaches the parser and is read as empty
// text.
void StringToPacket(const char* text, TPacket* packet) {
  if (packet) testools::StringToPacket(TextIn(text), *packet);
}
// Unlike PacketToString, a null packet is encoded as a zeroed TPacket (Len 0, all data 0), so the
// answer is still the whole 260-byte record rather than 0.
int32_t PacketToOleString(const TPacket* packet, char* bytes, int32_t size) {
  return TextOut(testools::PacketToOleString(packet ? *packet : TPacket()), bytes, size);
}
// A negative length means the bytes run up to the first NUL. Any other length keeps NUL bytes
// inside the data.
void OleStringToPacket(const char* bytes, int32_t length, TPacket* packet) {
  if (packet) testools::OleStringToPacket(BytesIn(bytes, length), *packet);
}
// Short-circuit: a null packet answers false and the descriptor is never read.
bool ReadFromFileToPacket(int fd, TPacket* packet) { return packet && testools::ReadFromFileToPacket(fd, *packet); }
void SetCommandInPacket(TPacket* packet, uint16_t command, const char* text, int32_t length) {
  if (packet) testools::SetCommandInPacket(*packet, command, BytesIn(text, length));
}
void PackPacket(TPacket* packet) {
  if (packet) testools::PackPacket(*packet);
}
void UnPackPacket(TPacket* packet) {
  if (packet) testools::UnPackPacket(*packet);
}
// A null packet is checked as a zeroed packet instead of being answered with 0. The result is
// therefore the checksum of zero bytes over start and count, both 0..255 because they are uint8_t.
uint16_t Calc16Crc(const TPacket* packet, uint8_t start, uint8_t count) {
  return testools::Calc16Crc(packet ? *packet : TPacket(), start, count);
}
uint16_t CalcSum2Crc(const TPacket* packet, uint8_t start, uint8_t count) {
  return testools::CalcSum2Crc(packet ? *packet : TPacket(), start, count);
}
// With a null packet no bytes move.
void ShiftBytesToRightInPacket(TPacket* packet, uint8_t position, uint8_t count) {
  if (packet) testools::ShiftBytesToRightInPacket(*packet, position, count);
}
uint16_t GetAbonentFromTxPacket(const TPacket* packet) {
  return testools::GetAbonentFromTxPacket(packet ? *packet : TPacket());
}
uint16_t GetAbonentFromRxPacket(const TPacket* packet) {
  return testools::GetAbonentFromRxPacket(packet ? *packet : TPacket());
}
}  // extern "C"
