// Exports: registry-backed configuration, the COM server and the database server.
#include "TesTools.h"
#include "c_boundary.h"
#include "testools/bld_list.h"
#include "testools/com_server.h"
#include "testools/status_texts.h"
#include "testools/tes_registry.h"

namespace {

// Loaded with the library and kept until it unloads: later registry changes are seen by the
// next load.
const testools::StatusTexts& LibraryStatusTexts() {
  static const testools::StatusTexts texts = testools::StatusTexts::FromRegistry();
  return texts;
}
testools::SequenceNumber& LibrarySequence() {
  static testools::SequenceNumber sequence;
  return sequence;
}

// Touches both at load time, so the texts are those of the registry when the library loaded.
[[maybe_unused]] const bool kLoadedAtStart = (LibraryStatusTexts(), LibrarySequence(), true);

}  // namespace

extern "C" {

bool ParIdIndexOf(int32_t number, char* text, int32_t size, int32_t* length) {
  std::string value;
  if (!testools::ParIdIndexOf(number, value)) return false;
  testools::boundary::TextOut(value, text, size);
  testools::boundary::LengthOut(value, length);
  return true;
}
bool ThereIsICRSupport() { return testools::ThereIsICRSupport(); }
void FillBLDList(TStringList* list) { testools::FillBLDList(list); }
void CreateAndReadPortList(TStringList** list) {
  if (list) testools::CreateAndReadPortList(*list);
}
void WriteAndFreePortList(TStringList** list) {
  if (list) testools::WriteAndFreePortList(*list);
}
int32_t GetTessaroComServerFileName(char* path, int32_t size) {
  std::string value;
  if (!testools::GetTessaroComServerFileName(value)) return -1;
  return testools::boundary::TextOut(value, path, size);
}
int32_t IsTessaroComServerRunning() { return testools::IsTessaroComServerRunning(); }
bool RestartTessaroComServer() { return testools::RestartTessaroComServer(); }
int32_t TSRStatusToStringList(int32_t /*unused*/, TStringList* list, bool addReliable, uint64_t status,
                              const char* format) {
  return LibraryStatusTexts().AppendTo(list, addReliable, status, testools::boundary::TextIn(format));
}
uint8_t GetBLDMaket() { return LibrarySequence().Next(); }
bool IsIBServerRunning() { return testools::IsIBServerRunning(); }
bool StartIbServer() { return testools::StartIbServer(); }

}  // extern "C"
