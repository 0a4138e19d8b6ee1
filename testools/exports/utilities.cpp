// Exports: program, file, module, string and code-page utilities.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "TesTools.h"
#include "c_boundary.h"
#include "platform/codepage.h"
#include "platform/single_instance.h"
#include "testools/string_utils.h"

namespace {

// Copies the first Count items' texts in order and ignores Capacity and each Object. A null list
// gives no lines, so callers such as LeadingPos see an empty list.
std::vector<std::string> Lines(const TStringList* list) {
  std::vector<std::string> lines;
  if (list == nullptr) return lines;
  // A null item text becomes an empty line, since building a std::string from a null pointer is
  // undefined.
  for (int32_t i = 0; i < list->Count; ++i) lines.emplace_back(list->Items[i].Text ? list->Items[i].Text : "");
  return lines;
}

}  // namespace

using testools::boundary::BytesIn;
using testools::boundary::TextIn;
using testools::boundary::TextOut;

extern "C" {

// Each call makes a new holder of the name, even for a name already held. A second call with the
// same name in this process therefore meets the first holder and answers true.
bool AppInstanceExists(const char* nameText) {
  const std::string name = TextIn(nameText);
  // Each name taken stays taken for the rest of the process, like an open named semaphore.
  static std::mutex lock;
  // The holders are never destroyed before the process ends, so every name taken stays taken. The
  // mutex keeps concurrent calls from racing on the vector.
  static std::vector<std::unique_ptr<platform::SingleInstance>> held;
  std::lock_guard guard(lock);
  held.push_back(std::make_unique<platform::SingleInstance>(name));
  return held.back()->AnotherInstanceRunning();
}

int64_t GetFileSize(const char* fileNameText) {
  const std::string fileName = TextIn(fileNameText);
  // O_CLOEXEC keeps the descriptor out of any program that a concurrent exec starts.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file or a missing folder on its path counts as "no file" (-1). Any other open
    // failure, for example no permission, raises EInOutError, which a C caller cannot catch.
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  struct stat info {};
  const int result = ::fstat(fd, &info);
  // errno is saved before close, because close may overwrite it and the message must name the
  // fstat failure.
  const int error = errno;
  ::close(fd);
  if (result != 0) throw EInOutError("Cannot read file \"" + fileName + "\". " + std::strerror(error));
  return info.st_size;
}

bool IsFileAttr(int32_t attributes) { return testools::IsFileAttr(attributes); }
bool IsFolderAttr(int32_t attributes) { return testools::IsFolderAttr(attributes); }

void FreeAndNilLibrary(void** module) {
  // The handle is cleared only when dlclose reports success. On failure the caller keeps a
  // non-null handle. A null pointer or a null handle is left alone.
  if (module != nullptr && *module != nullptr && ::dlclose(*module) == 0) *module = nullptr;
}

bool StringInString(const char* part, const char* text) { return testools::StringInString(TextIn(part), TextIn(text)); }
bool OneOfStringsInString(const TStringList* parts, const char* text) {
  return testools::OneOfStringsInString(Lines(parts), TextIn(text));
}
// A null others list reads as no other strings.
int32_t LeadingPos(const char* part, const char* text, const TStringList* others) {
  return testools::LeadingPos(TextIn(part), TextIn(text), Lines(others));
}
int32_t BackPos(const char* part, const char* text) { return testools::BackPos(TextIn(part), TextIn(text)); }
int32_t LastKey(const char* registryPath, char* result, int32_t size) {
  return TextOut(testools::LastKey(TextIn(registryPath)), result, size);
}
int32_t ExtractOnlyName(const char* path, char* result, int32_t size) {
  return TextOut(testools::ExtractOnlyName(TextIn(path)), result, size);
}
int32_t SlashedPath(const char* path, char* result, int32_t size) {
  return TextOut(testools::SlashedPath(TextIn(path)), result, size);
}
int32_t CopyToEnd(const char* text, int32_t position, char* rest, int32_t size) {
  return TextOut(testools::CopyToEnd(TextIn(text), position), rest, size);
}
// Copies through the same text rules as every other export: null text answers 0, and a short
// buffer gets a cut copy with the full length answered.
int32_t CopyStr(const char* text, char* copy, int32_t size) { return TextOut(TextIn(text), copy, size); }
// May raise EConvertError, which ends a C caller's process. Check the block with IsValidInteger
// first.
int32_t CharBlockToInt(const char* text, int32_t block, int32_t size) {
  return testools::CharBlockToInt(TextIn(text), block, size);
}
int32_t StringToInteger(const char* text, int32_t defaultValue) {
  return testools::StringToInteger(TextIn(text), defaultValue);
}
bool IsValidInteger(const char* text) { return testools::IsValidInteger(TextIn(text)); }
bool IsValidNumber(const char* text) { return testools::IsValidNumber(TextIn(text)); }
int32_t LeadingZeros(const char* text, int32_t width, char* padded, int32_t size) {
  return TextOut(testools::LeadingZeros(TextIn(text), width), padded, size);
}
int32_t RemoveSpaces(const char* text, char* result, int32_t size) {
  return TextOut(testools::RemoveSpaces(TextIn(text)), result, size);
}
int32_t TrimEOL(const char* text, char* result, int32_t size) {
  return TextOut(testools::TrimEOL(TextIn(text)), result, size);
}
int32_t BooleanToStr(bool value, char* text, int32_t size) { return TextOut(testools::BooleanToStr(value), text, size); }
// The pointer-and-length form keeps NUL bytes, so with length 5 exactly five converted bytes are
// answered even if some are NUL.
int32_t DOS2Win(const char* text, int32_t length, char* converted, int32_t size) {
  return TextOut(platform::Cp866ToCp1251(BytesIn(text, length)), converted, size);
}
int32_t Win2DOS(const char* text, int32_t length, char* converted, int32_t size) {
  return TextOut(platform::Cp1251ToCp866(BytesIn(text, length)), converted, size);
}

}  // extern "C"
