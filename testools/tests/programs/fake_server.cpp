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
#include <string>

#include "TesTools.h"

namespace {

int CallWindowExports() {
  const char* library = std::getenv("TESTOOLS_LIBRARY");
  void* module = library ? ::dlopen(library, RTLD_NOW) : nullptr;
  if (module == nullptr) return 2;
  auto* errorBox = reinterpret_cast<decltype(&TSRErrorBox)>(::dlsym(module, "TSRErrorBox"));
  auto* selectComp = reinterpret_cast<decltype(&SelectComp)>(::dlsym(module, "SelectComp"));
  auto* debugView = reinterpret_cast<decltype(&ShowDebugDataSet)>(::dlsym(module, "ShowDebugDataSet"));
  if (!errorBox || !selectComp || !debugView) return 3;
  std::string computer = "unchanged";
  const int32_t box = errorBox(nullptr, "text");
  const bool chosen = selectComp("title", computer);
  const int32_t view = debugView(nullptr);
  std::printf("%d %d %s %d\n", box, chosen ? 1 : 0, computer.c_str(), view);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "headless-windows") == 0) return CallWindowExports();
  constexpr unsigned kLifetimeSeconds = 60;
  for (unsigned i = 0; i < kLifetimeSeconds; ++i) ::sleep(1);
  return 0;
}
