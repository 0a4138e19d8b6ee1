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
#include "platform/codepage.h"
#include "platform/single_instance.h"
#include "testools/string_utils.h"

namespace {

std::vector<std::string> Lines(const TStringList* list) {
  std::vector<std::string> lines;
  if (list == nullptr) return lines;
  for (int32_t i = 0; i < list->Count; ++i) lines.emplace_back(list->Items[i].Text ? list->Items[i].Text : "");
  return lines;
}

}  // namespace

extern "C" {

bool AppInstanceExists(const std::string& name) {
  // Each name taken stays taken for the rest of the process, like an open named semaphore.
  static std::mutex lock;
  static std::vector<std::unique_ptr<platform::SingleInstance>> held;
  std::lock_guard guard(lock);
  held.push_back(std::make_unique<platform::SingleInstance>(name));
  return held.back()->AnotherInstanceRunning();
}

int64_t GetFileSize(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return -1;
    throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  struct stat info {};
  const int result = ::fstat(fd, &info);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw EInOutError("Cannot read file \"" + fileName + "\". " + std::strerror(error));
  return info.st_size;
}

bool IsFileAttr(int32_t attributes) { return testools::IsFileAttr(attributes); }
bool IsFolderAttr(int32_t attributes) { return testools::IsFolderAttr(attributes); }

void FreeAndNilLibrary(void*& module) {
  if (module != nullptr && ::dlclose(module) == 0) module = nullptr;
}

bool StringInString(const std::string& part, const std::string& text) { return testools::StringInString(part, text); }
bool OneOfStringsInString(const TStringList* parts, const std::string& text) {
  return testools::OneOfStringsInString(Lines(parts), text);
}
int32_t LeadingPos(const std::string& part, const std::string& text, const TStringList* others) {
  return testools::LeadingPos(part, text, Lines(others));
}
int32_t BackPos(const std::string& part, const std::string& text) { return testools::BackPos(part, text); }
std::string LastKey(const std::string& registryPath) { return testools::LastKey(registryPath); }
std::string ExtractOnlyName(const std::string& path) { return testools::ExtractOnlyName(path); }
std::string SlashedPath(const std::string& path) { return testools::SlashedPath(path); }
std::string CopyToEnd(const std::string& text, int32_t position) { return testools::CopyToEnd(text, position); }
std::string CopyStr(const std::string& text) { return std::string(text.data(), text.size()); }
int32_t CharBlockToInt(const std::string& text, int32_t block, int32_t size) {
  return testools::CharBlockToInt(text, block, size);
}
int32_t StringToInteger(const std::string& text, int32_t defaultValue) {
  return testools::StringToInteger(text, defaultValue);
}
bool IsValidInteger(const std::string& text) { return testools::IsValidInteger(text); }
bool IsValidNumber(const std::string& text) { return testools::IsValidNumber(text); }
std::string LeadingZeros(const std::string& text, int32_t width) { return testools::LeadingZeros(text, width); }
std::string RemoveSpaces(const std::string& text) { return testools::RemoveSpaces(text); }
std::string TrimEOL(const std::string& text) { return testools::TrimEOL(text); }
std::string BooleanToStr(bool value) { return testools::BooleanToStr(value); }
std::string DOS2Win(const std::string& text) { return platform::Cp866ToCp1251(text); }
std::string Win2DOS(const std::string& text) { return platform::Cp1251ToCp866(text); }

}  // extern "C"
