// Bytes from the line as a time reply: UnpackTimeReply must never read outside them, and its
// verdict must agree with the decoder's.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tavor/tavor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tavor::TTavor* link = [] {
    auto* l = new tavor::TTavor();
    l->OnTrace = [](const std::string& text, int) {
      if (text.empty()) std::abort();
    };
    return l;
  }();
  // An exact-size copy, so that a read past the end is caught.
  link->RxBuffer().assign(data, data + size);
  link->RxBuffer().shrink_to_fit();
  platform::DateTime device = 0, computer = 0;
  uint8_t status = 0;
  const bool ok = link->UnpackTimeReply(device, computer, status);
  const tavor::TimeReply reply = tavor::DecodeTimeReply(data, size);
  if (ok != (reply.outcome == tavor::TimeReply::Outcome::Ok)) std::abort();
  if (ok) {
    if (reply.start + tavor::kStatusOffset >= size) std::abort();  // the status byte lies inside
    if (status != data[reply.start + tavor::kStatusOffset]) std::abort();
    if (tavor::Checksum8(data + reply.start + 1, size - reply.start - 2) != data[size - 1]) std::abort();
    if (device != reply.deviceTime) std::abort();
  }
  return 0;
}
