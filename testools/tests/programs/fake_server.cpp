// Stands in for an outside server program in the tests: it runs until SIGTERM ends it, and
// gives up by itself after a minute so that a failed test never leaves it behind for long.
//
// With the argument "headless-windows" it is instead a program without any Qt application
// that calls the library's window exports: it prints what they answered and ends.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TesTools.h"

namespace {

int CallWindowExports() {
  const char* library = std::getenv("TESTOOLS_LIBRARY");
  void* module = library ? ::dlopen(library, RTLD_NOW) : nullptr;
  if (module == nullptr) return 2;
  // The exports' C signatures, looked up by their plain names.
  using ErrorBox = int32_t (*)(QWidget*, const char*);
  using Chooser = bool (*)(const char*, char*, int32_t, int32_t*);
  using DebugView = int32_t (*)(QAbstractItemModel*);
  using About = void (*)(void*, QWidget*);
  auto errorBox = reinterpret_cast<ErrorBox>(::dlsym(module, "TSRErrorBox"));
  auto selectComp = reinterpret_cast<Chooser>(::dlsym(module, "SelectComp"));
  auto debugView = reinterpret_cast<DebugView>(::dlsym(module, "ShowDebugDataSet"));
  auto about = reinterpret_cast<About>(::dlsym(module, "ShowAbout"));
  if (!errorBox || !selectComp || !debugView || !about) return 3;
  char computer[64] = "unchanged";
  const int32_t box = errorBox(nullptr, "text");
  const bool chosen = selectComp("title", computer, static_cast<int32_t>(sizeof computer), nullptr);
  const int32_t view = debugView(nullptr);
  about(nullptr, nullptr);  // returns without a box; the line below shows it came back
  std::printf("%d %d %s %d\n", box, chosen ? 1 : 0, computer, view);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "headless-windows") == 0) return CallWindowExports();
  constexpr unsigned kLifetimeSeconds = 60;
  for (unsigned i = 0; i < kLifetimeSeconds; ++i) ::sleep(1);
  return 0;
}
