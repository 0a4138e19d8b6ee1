#pragma once
// The window side of the module as the library object sees it. The plug-in supplies the real
// widgets; the core and its tests need none.
#include <exception>
#include <string>

#include "contract/module_contract.h"
#include "platform/datetime.h"
#include "platform/exception_handler.h"

namespace timedrvgnss {

class TProjectLibrary;

// The module's window (the library object calls it only while it exists).
class IGnssWindow {
 public:
  virtual ~IGnssWindow() = default;
  virtual void ShowSentence(const std::string& displayText) = 0;
  virtual void ShowSynchronisation(platform::DateTime maxDelta, platform::DateTime delta,
                                   platform::DateTime maxDeltaTime, platform::DateTime target) = 0;
  virtual void DsrChanged(bool on) = 0;
  virtual void CtsChanged(bool on) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // A line of the exchange log (refusals, a lost receiver).
  virtual void AddLogLine(const std::string& line) = 0;
  // Restores a minimised window, else shows it and brings it to the front.
  virtual void Activate() = 0;
  // Closes and frees the window at once; it calls TProjectLibrary::WindowClosed.
  virtual void Close() = 0;
};

// What the plug-in provides: the window, the button icons, the shell's log.
class IGnssModuleUi {
 public:
  virtual ~IGnssModuleUi() = default;
  // A new window for `library`, or nullptr when none can be shown.
  virtual IGnssWindow* CreateWindow(TProjectLibrary& library) = 0;
  // The module's icon at 32 and 16 pixels, created with new for the shell to delete.
  virtual QIcon* NewLargeIcon() = 0;
  virtual QIcon* NewSmallIcon() = 0;
  // One line of the shell's log.
  virtual void LogToShell(const std::string& message) = 0;
  // An exception caught at one of the module's event boundaries (port events, timers): the
  // plug-in hands it to the shell's handler, which writes the shell's log.
  virtual void HandleException(const std::exception_ptr& error) { platform::HandleException(error); }
};

}  // namespace timedrvgnss
