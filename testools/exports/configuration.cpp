// Exports: registry-backed configuration, the COM server and the database server.
#include "TesTools.h"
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

bool ParIdIndexOf(int32_t number, std::string& text) { return testools::ParIdIndexOf(number, text); }
bool ThereIsICRSupport() { return testools::ThereIsICRSupport(); }
void FillBLDList(TStringList* list) { testools::FillBLDList(list); }
void CreateAndReadPortList(TStringList*& list) { testools::CreateAndReadPortList(list); }
void WriteAndFreePortList(TStringList*& list) { testools::WriteAndFreePortList(list); }
void GetTessaroComServerFileName(std::string& path) { testools::GetTessaroComServerFileName(path); }
int32_t IsTessaroComServerRunning() { return testools::IsTessaroComServerRunning(); }
bool RestartTessaroComServer() { return testools::RestartTessaroComServer(); }
int32_t TSRStatusToStringList(int32_t /*unused*/, TStringList* list, bool addReliable, uint64_t status,
                              const std::string& format) {
  return LibraryStatusTexts().AppendTo(list, addReliable, status, format);
}
uint8_t GetBLDMaket() { return LibrarySequence().Next(); }
bool IsIBServerRunning() { return testools::IsIBServerRunning(); }
bool StartIbServer() { return testools::StartIbServer(); }

}  // extern "C"
