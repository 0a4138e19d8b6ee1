#pragma once
// Is another program already disciplining the system clock? Two programs that step one clock
// fight each other, so a program that is about to set the clock on its own (reception with
// clock setting, an active correction schedule) asks once and writes one warning line naming
// the other service. The probe only reads files: it starts no process and needs no rights.
#include <string>

namespace platform {

// Where the probe looks; tests point both at a prepared folder.
struct TimeServiceRoots {
  std::string proc = "/proc";  // process table: /proc/<pid>/comm
  std::string run = "/run";    // systemd-timesyncd's flag file below it
};

// The name of another service that disciplines the clock ("systemd-timesyncd", "chronyd",
// "ntpd"), or "" when none is seen. systemd-timesyncd counts once it has synchronised (its flag
// file exists) while it runs; chronyd and ntpd count while they run, except a chronyd started
// with -x or -Q, which never sets the clock. Processes that /proc hides
// from this user (hidepid) are not seen.
std::string OtherTimeService(const TimeServiceRoots& roots = {});

// The warning line for the log, naming the service.
std::string OtherTimeServiceWarning(const std::string& service);

}  // namespace platform
