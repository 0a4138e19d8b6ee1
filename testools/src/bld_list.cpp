/*
 * Reads driver registrations under the BLD key of the local-machine registry into a TStringList,
 * and reads and rewrites the ports key as a numbered list of strings. FillBLDList builds its
 * result in a separate list and swaps it into the caller's list only after the walk finishes, so a
 * throw during the walk leaves the caller's contents as they were. CreateAndReadPortList allocates
 * the list with calloc when handed null. WriteAndFreePortList takes the list over, writes it back
 * and frees it through FreeStringList. All registry work runs inside WithRegistryErrors.
 */
#include "testools/bld_list.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "testools/tes_registry.h"

namespace testools {

namespace {

constexpr const char* kIdDriverValue = "IdDriver";
constexpr const char* kDllFileNameValue = "DllFileName";
// Default for a missing IdDriver; a negative id drops the entry in FillBLDList.
constexpr int32_t kNoDriverId = -1;

void Append(TStringList& list, const std::string& text, intptr_t object) {
  // Any non-zero result from TStringListAdd is reported as std::bad_alloc, so every failed add
  // looks like an allocation failure to callers.
  if (TStringListAdd(&list, text.c_str(), object) != 0) throw std::bad_alloc();
}

// A value name read as a decimal number; a name that is not one counts as 0.
int64_t NameAsNumber(const std::string& name) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // from_chars must consume the whole name: "12" gives 12, but "12a" stops early and gives 0; a
  // leading minus is accepted, so "-3" gives -3.
  return error == std::errc() && end == name.data() + name.size() ? number : 0;
}

}  // namespace

void FillBLDList(TStringList* list) {
  if (list == nullptr) return;
  WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    // A missing key returns with the caller's list untouched.
    if (!registry.OpenKeyReadOnly(kBldKey)) return;
    const std::vector<std::string> names = registry.GetKeyNames();
    // The key is closed after listing, so each subkey is checked again by its absolute path below.
    registry.CloseKey();

    TStringList filled{0, 0, nullptr};
    // Frees whatever `filled` holds when the lambda is left, whether by return or by throw.
    struct Guard {
      TStringList* list;
      ~Guard() { TStringListClear(list); }
    } guard{&filled};
    const TTesRegistry bld(kBldKey);
    for (const std::string& name : names) {
      if (!registry.KeyExists(std::string("\\") + kBldKey + "\\" + name)) {
        Append(filled, name, 0);  // vanished meanwhile: kept as the bare name
        continue;
      }
      const int32_t id = bld.ReadIntegerValue(name, kIdDriverValue, kNoDriverId);
      const std::string file = bld.ReadStringValue(name, kDllFileNameValue, "");
      // Only entries with a non-negative IdDriver and a non-empty DllFileName are kept, as
      // "name=file" with the id as the object: id 3 and file drv.so give "name=drv.so" tagged 3.
      if (id >= 0 && !file.empty()) Append(filled, name + "=" + file, id);
    }
    // The caller's old contents are cleared only once the walk has succeeded; after the swap, the
    // guard clears the emptied struct now held in `filled`.
    TStringListClear(list);
    std::swap(*list, filled);
  });
}

void CreateAndReadPortList(TStringList*& list) {
  if (list == nullptr) {
    // The zero-filled struct is an empty list; it must later be released with FreeStringList,
    // which calls free.
    list = static_cast<TStringList*>(calloc(1, sizeof(TStringList)));
    if (list == nullptr) throw std::bad_alloc();
  } else {
    TStringListClear(list);
  }
  WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    // Without the key the list stays empty.
    if (!registry.OpenKeyReadOnly(kPortsKey)) return;
    std::vector<std::string> names = registry.GetValueNames();
    // Value names are ordered by their number, so "2" comes before "10"; stable_sort keeps names
    // that are not numbers, which all count as 0, in their listed order.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return NameAsNumber(a) < NameAsNumber(b);
    });
    // The string data is stored, not the value names.
    for (const std::string& name : names) Append(*list, registry.ReadString(name), 0);
  });
}

void WriteAndFreePortList(TStringList*& list) {
  if (list == nullptr) return;
  // The unique_ptr frees the list even if writing throws, and the caller's pointer is nulled
  // before any registry work.
  std::unique_ptr<TStringList, void (*)(TStringList*)> owned(list, FreeStringList);
  list = nullptr;
  WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_LOCAL_MACHINE);
    // Deleting the whole key first means only the values written below remain; if reopening fails,
    // nothing is written and the list is still freed.
    registry.DeleteKey(std::string("\\") + kPortsKey);
    if (!registry.OpenKey(kPortsKey, true)) return;
    // Values are named 0 to Count-1 in list order, which CreateAndReadPortList's numeric sort
    // reads back in the same order.
    for (int32_t i = 0; i < owned->Count; ++i) registry.WriteString(std::to_string(i), owned->Items[i].Text);
  });
}

void FreeStringList(TStringList* list) {
  TStringListClear(list);
  free(list);
}

}  // namespace testools
