// A module for the package tests: on loading it notes in the shell's settings file where it was
// loaded from, and hands the shell one exception so that the shell writes one log line. Together
// they show where an installed shell finds its modules and where it puts the user's files.
#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "contract/module_contract.h"

namespace {

std::string OwnFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return "";
  const std::string path = info.dli_fname;
  return path.substr(0, path.find_last_of('/'));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void ProjectLibInit(IMainProjectForm* Host, IHostApplication* App,
                                                                      IProjectLib** Lib) {
  *Lib = nullptr;  // offers nothing: the shell skips it after this call
  void* iniPath = nullptr;
  if (Host->GetHostValue(kHostValueIniPath, &iniPath) == 0 && iniPath) {
    if (FILE* ini = std::fopen(static_cast<const char*>(iniPath), "w")) {
      std::fprintf(ini, "[TimeDrvInstallProbe]\nFolder=%s\n", OwnFolder().c_str());
      std::fclose(ini);
    }
  }
  App->HandleException(std::make_exception_ptr(std::runtime_error("TimeDrvInstallProbe loaded")));
}
