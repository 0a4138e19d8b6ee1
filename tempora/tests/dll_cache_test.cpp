/*
 * Tests TDLLCache, which keeps one loaded library per path string and resolves symbols through an
 * ILibraryLoader, and FindModuleFiles, which lists module files in a folder. A fake loader records
 * every Load and Unload, so the tests can see how often the cache really loads, in which order it
 * unloads and which results it forgets. The remaining tests use the dlopen loader on built test
 * modules and files made in temporary folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "contract/module_contract.h"
#include "tempora/dll_utils.h"
#include "tempora/module_discovery.h"
#include "shell_test_helpers.h"
#include "test_support/temp_folder.h"

namespace {

using tempora::TDLLCache;
using tempora_test::PluginPath;

// A loader over made-up handles: "missing" paths fail, and unloading can be made to fail.
class FakeLoader : public tempora::ILibraryLoader {
 public:
  void* Load(const std::string& path) override {
    loads.push_back(path);
    if (path.find("missing") != std::string::npos) return nullptr;
    // Each call returns a new made-up handle: the count of loads so far is added to a fixed base.
    // Equal handles can therefore only come from the cache, even when the same path is loaded
    // twice.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 + loads.size()));
  }
  void* Symbol(void* handle, const char* name) override {
    // Only ProjectLibInit resolves, and it resolves to the handle itself, so a test can tell which
    // library a symbol came from.
    return std::string(name) == "ProjectLibInit" ? handle : nullptr;
  }
  void Unload(void* handle) override {
    unloads.push_back(handle);
    // The handle is recorded before the throw, so a failed unload still shows in unloads.
    if (handle == failingHandle) throw std::runtime_error("cannot unload");
  }
  std::vector<std::string> loads;
  std::vector<void*> unloads;
  void* failingHandle = nullptr;
};

TEST(LibraryCache, LoadsOncePerExactPathTextAndForgetsFailures) {
  FakeLoader loader;
  TDLLCache cache(loader);
  void* first = cache.LoadLibraryCached("/m/TimeDrvA.so");
  EXPECT_EQ(cache.LoadLibraryCached("/m/TimeDrvA.so"), first);
  EXPECT_NE(cache.LoadLibraryCached("/m/timedrva.so"), first);  // another text, another load
  EXPECT_EQ(cache.LoadLibraryCached("/m/missing.so"), nullptr);
  EXPECT_EQ(cache.GetProcAddressCached("/m/missing.so", "ProjectLibInit"), nullptr);
  EXPECT_EQ(cache.GetProcAddressCached("/m/TimeDrvA.so", "ProjectLibInit"), first);
  EXPECT_EQ(cache.GetProcAddressCached("/m/TimeDrvA.so", "Other"), nullptr);
  // The missing path is loaded twice: the failed load is not kept, so the later symbol lookup
  // loads it again. The repeated TimeDrvA path and its two lookups add no load.
  EXPECT_EQ(loader.loads,
            (std::vector<std::string>{"/m/TimeDrvA.so", "/m/timedrva.so", "/m/missing.so", "/m/missing.so"}));
  // Only successful loads become elements, in the order they were loaded.
  ASSERT_EQ(cache.Elements().size(), 2u);
  EXPECT_EQ(cache.Elements()[0].LibraryName, "/m/TimeDrvA.so");
}

TEST(LibraryCache, UnloadsInLoadOrderAndStopsAtTheFirstFailure) {
  FakeLoader loader;
  {
    TDLLCache cache(loader);
    void* a = cache.LoadLibraryCached("a");
    void* b = cache.LoadLibraryCached("b");
    cache.LoadLibraryCached("c");
    // b throws when unloaded. UnloadAll gets past this without propagating it and stops there, so
    // c is never passed to Unload, yet the cache still ends empty.
    loader.failingHandle = b;
    cache.UnloadAll();
    EXPECT_EQ(loader.unloads, (std::vector<void*>{a, b}));
    EXPECT_TRUE(cache.Elements().empty());
  }
  EXPECT_EQ(loader.unloads.size(), 2u);  // nothing left for the destructor
}

// Uses the dlopen-backed loader on a built test module; lookups go by the path text, not by the
// file it names.
TEST(LibraryCache, RealModulesByPathText) {
  tempora::DlopenLoader loader;
  TDLLCache cache(loader);
  const std::string path = PluginPath("TimeDrvEmpty");
  ASSERT_NE(cache.GetProcAddressCached(path, PROJECT_LIB_INIT_NAME), nullptr);
  EXPECT_EQ(cache.GetProcAddressCached(path, "NoSuchEntry"), nullptr);
  // The same file under another text is a second element of the cache.
  const std::string other = tempora_test::PluginFolder() + "/./TimeDrvEmpty.so";
  EXPECT_NE(cache.LoadLibraryCached(other), nullptr);
  // Letter case is not folded: on a case-sensitive file system that file does not exist.
  EXPECT_EQ(cache.LoadLibraryCached(tempora_test::PluginFolder() + "/TIMEDRVEMPTY.so"), nullptr);
  // The two elements are the plugin path and its "./" spelling; the upper-case path failed and was
  // not kept.
  EXPECT_EQ(cache.Elements().size(), 2u);
}

// The TimeDrv prefix and the .so suffix match in any letter case, and a bare "TimeDrv.so" counts.
// Other names, longer or different suffixes, directories and files in subfolders are left out.
TEST(ModuleDiscovery, FindsModuleFilesInAnyCaseSortedWithoutCase) {
  const test_support::TempFolder scratch("discovery");
  const auto folder = std::filesystem::path(scratch.Path());
  for (const char* name : {"TimeDrvB.so", "timedrva.so", "TIMEDRVC.SO", "TimeDrv.so", "Other.so", "TimeDrvX.so.txt",
                           "TimeDrvY.dll"}) {
    std::ofstream(folder / name) << "x";
  }
  std::filesystem::create_directory(folder / "TimeDrvDir.so");
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "TimeDrvSub.so") << "x";

  std::vector<std::string> names;
  for (const auto& path : tempora::FindModuleFiles(folder.string())) {
    EXPECT_EQ(std::filesystem::path(path).parent_path(), folder);
    names.push_back(std::filesystem::path(path).filename().string());
  }
  // Sorting ignores case, so "timedrva" comes before "TimeDrvB". A folder that does not exist
  // gives an empty list.
  EXPECT_EQ(names, (std::vector<std::string>{"TimeDrv.so", "timedrva.so", "TimeDrvB.so", "TIMEDRVC.SO"}));
  EXPECT_TRUE(tempora::FindModuleFiles((folder / "none").string()).empty());
}

// Loading a FIFO would block in open() for good; links count by what they point to.
TEST(ModuleDiscovery, KeepsOnlyRegularFilesAndLinksToThem) {
  namespace fs = std::filesystem;
  const test_support::TempFolder scratch("discovery-kinds");
  const auto folder = std::filesystem::path(scratch.Path());
  std::ofstream(folder / "TimeDrvReal.so") << "x";
  // mkfifo returns 0 on success; this FIFO, named like a module, is a file the listing must
  // reject.
  ASSERT_EQ(::mkfifo((folder / "TimeDrvFifo.so").c_str(), 0644), 0);
  fs::create_symlink(folder / "TimeDrvReal.so", folder / "TimeDrvLink.so");
  fs::create_symlink(folder / "TimeDrvFifo.so", folder / "TimeDrvFifoLink.so");
  fs::create_symlink(folder / "missing", folder / "TimeDrvDangling.so");
  fs::create_directory(folder / "sub");
  fs::create_symlink(folder / "sub", folder / "TimeDrvSubLink.so");

  std::vector<std::string> names;
  for (const auto& path : tempora::FindModuleFiles(folder.string())) names.push_back(fs::path(path).filename().string());
  // Only the real file and the link to it remain. Links to the FIFO, to a missing target and to a
  // folder are dropped, and the names come back sorted.
  EXPECT_EQ(names, (std::vector<std::string>{"TimeDrvLink.so", "TimeDrvReal.so"}));
}

}  // namespace
