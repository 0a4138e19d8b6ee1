// Exports: string handles, byte queues, addresses, number forms, raw bytes and bits.
#include "TesTools.h"
#include "c_boundary.h"
#include "testools/bits.h"
#include "testools/host_address.h"
#include "testools/moving_strings.h"
#include "testools/raw_bytes.h"

using testools::boundary::BytesIn;
using testools::boundary::LengthOf;
using testools::boundary::LengthOut;
using testools::boundary::TextIn;
using testools::boundary::TextOut;

namespace {

// The queue's bytes as the core's string; a null queue reads as empty.
std::string QueueText(const TByteString* queue) {
  // A null queue, a null area or a zero or negative length all read as empty, so no bytes are read
  // from an unset queue.
  return queue && queue->Data && queue->Length > 0 ? std::string(queue->Data, static_cast<size_t>(queue->Length))
                                                   : std::string();
}

// Stores the new content, growing the malloc'd area as needed; false (queue unchanged) when
// memory ran out.
bool StoreQueue(const std::string& content, TByteString* queue) {
  const int32_t length = LengthOf(content);
  // The area grows when the content would fill it completely or when there is no area yet. The
  // second case also covers a first call with Data null, where realloc acts as malloc.
  if (length >= queue->Capacity || queue->Data == nullptr) {
    // The new capacity is at least length + 1. Otherwise it is 16 for small areas and double the
    // old capacity beyond that. For example, capacity 16 and length 20 give max(21, 32) = 32, and
    // capacity 0 with length 3 gives 16.
    const int32_t capacity = std::max(length + 1, queue->Capacity < 16 ? 16 : queue->Capacity * 2);
    char* grown = static_cast<char*>(std::realloc(queue->Data, static_cast<size_t>(capacity)));
    // On failure realloc leaves the old area in place, so Data, Capacity and Length still describe
    // the previous content.
    if (grown == nullptr) return false;
    queue->Data = grown;
    queue->Capacity = capacity;
  }
  // No terminating zero is written; Length alone tells how many bytes are valid.
  std::memcpy(queue->Data, content.data(), static_cast<size_t>(length));
  queue->Length = length;
  return true;
}

}  // namespace

extern "C" {
int32_t StringToIntegerAddress(const char* text, int32_t length) {
  return testools::StringToIntegerAddress(BytesIn(text, length));
}
// The result is the core's exactness flag. The taken text and its length are written out whether
// or not the extraction was exact.
bool ExtractStringFromIntegerAddress(int32_t handle, int32_t from, int32_t count, char* text, int32_t size,
                                     int32_t* length) {
  std::string taken;
  const bool exact = testools::ExtractStringFromIntegerAddress(handle, from, count, taken);
  TextOut(taken, text, size);
  LengthOut(taken, length);
  return exact;
}
bool InsertStringToIntegerAddress(const char* text, int32_t length, int32_t handle, int32_t index) {
  return testools::InsertStringToIntegerAddress(BytesIn(text, length), handle, index);
}
bool IntegerAddressToString(int32_t handle, char* text, int32_t size, int32_t* length) {
  std::string whole;
  if (text == nullptr) {
    // Only the length: the handle stays live.
    const bool live = testools::PeekIntegerAddress(handle, whole);
    LengthOut(whole, length);
    return live;
  }
  // With a buffer given, both the text and its length are written, and the result reports whether
  // the handle was live.
  const bool live = testools::IntegerAddressToString(handle, whole);
  TextOut(whole, text, size);
  LengthOut(whole, length);
  return live;
}
// The queue is worked on as a copy of its bytes and stored back afterwards, so the result only
// reports whether storing succeeded. A null queue gives false.
bool DataToLIFOString(const void* area, int32_t size, TByteString* queue) {
  if (queue == nullptr) return false;
  std::string content = QueueText(queue);
  testools::DataToLIFOString(area, size, content);
  return StoreQueue(content, queue);
}
// The same copy-and-store path as DataToLIFOString, with the bytes taken out of the queue into the
// area.
bool DataFromLIFOString(void* area, int32_t size, TByteString* queue) {
  if (queue == nullptr) return false;
  std::string content = QueueText(queue);
  testools::DataFromLIFOString(area, size, content);
  return StoreQueue(content, queue);
}
int32_t IP_Ord(const void* area, int32_t offset, int32_t count, char* text, int32_t size) {
  return TextOut(testools::IP_Ord(area, offset, count), text, size);
}
int32_t IP_AddressByHost(uint8_t index, const char* host, char* text, int32_t size) {
  return TextOut(testools::IP_AddressByHost(index, TextIn(host)), text, size);
}
double ThreeBytesToFloat(const void* area, int32_t offset) { return testools::ThreeBytesToFloat(area, offset); }
double FourBytesToUnsignedFloat(const void* area, int32_t offset) { return testools::FourBytesToUnsignedFloat(area, offset); }
int32_t SixteenBytesToString(const void* area, int32_t offset, int32_t count, char* bytes, int32_t size) {
  return TextOut(testools::SixteenBytesToString(area, offset, count), bytes, size);
}
void Wrap(void* first, void* second, int32_t size) { testools::Wrap(first, second, size); }

// A null target is ignored here and in the other bit setters and clearers below.
void SetBit(uint8_t bit, uint8_t* value) {
  if (value) testools::SetBit(bit, *value);
}
void ClearBit(uint8_t bit, uint8_t* value) {
  if (value) testools::ClearBit(bit, *value);
}
bool IsBit(uint8_t bit, int32_t value) { return testools::IsBit(bit, value); }
void SetBitInt64(uint8_t bit, int64_t* value) {
  if (value) testools::SetBitInt64(bit, *value);
}
void ClearBitInt64(uint8_t bit, int64_t* value) {
  if (value) testools::ClearBitInt64(bit, *value);
}
bool IsBitInt64(uint8_t bit, int64_t value) { return testools::IsBitInt64(bit, value); }
}  // extern "C"
