#pragma once
// The plug-in's side of the library object: the window, the icons and the shell's log.
#include "contract/module_contract.h"
#include "timedrvgnss/module_ui.h"

namespace timedrvgnss_plugin {

class TGnssModuleUi final : public timedrvgnss::IGnssModuleUi {
 public:
  explicit TGnssModuleUi(IHostApplication* app) : app_(app) {}

  timedrvgnss::IGnssWindow* CreateWindow(timedrvgnss::TProjectLibrary& library) override;
  QIcon* NewLargeIcon() override;
  QIcon* NewSmallIcon() override;
  void LogToShell(const std::string& message) override;
  void HandleException(const std::exception_ptr& error) override;

 private:
  IHostApplication* app_;
};

}  // namespace timedrvgnss_plugin
