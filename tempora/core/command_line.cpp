/*
 * Reads only the first argument, upper-cased, and tests it for text flags; any further arguments
 * are ignored.
 */
#include "tempora/command_line.h"

#include <QString>

namespace tempora {

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  if (arguments.empty()) return result;
  const QString first = QString::fromUtf8(arguments.front()).toUpper();
  // For example, -bar/nomenu becomes -BAR/NOMENU, which gives both app-bar mode and HideMenu.
  if (first.startsWith(QLatin1String("-BAR"))) result.DisplayMode = kDisplayModeAppBar;
  result.HideTools = first.contains(QLatin1String("NOTOOLS"));
  result.HideMenu = first.contains(QLatin1String("NOMENU"));
  result.NoBorder = first.contains(QLatin1String("NOBORDER"));
  return result;
}

}  // namespace tempora
