#pragma once
// One line for the system's journal: written to standard error in one write, which systemd
// files under the unit (journalctl -u ...) and a terminal simply shows. The programs send their
// start, stop, clock settings and refusals here, besides their own logs. Any thread.
#include <string>

namespace platform {

// Writes "<line>\n" to standard error; a failed write is lost, never reported.
void SystemJournalLine(const std::string& line);

}  // namespace platform
