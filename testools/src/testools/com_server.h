#pragma once
// The product's COM server and the local database server, as outside programs: where they are
// installed (registry), whether a live process of them runs (/proc), and starting them again.
// Every wait is bounded and keeps serving the calling thread's message queue.
#include <sys/types.h>

#include <cstdint>
#include <string>

namespace testools {

inline constexpr const char* kComServerClassId = "{0CE9F202-9CD2-11D3-824E-008048C729A0}";
// Below HKEY_CLASSES_ROOT; the default value is the program's path.
inline constexpr const char* kComServerRegistrationKey = "CLSID\\{0CE9F202-9CD2-11D3-824E-008048C729A0}\\LocalServer32";
// Below HKEY_LOCAL_MACHINE; "ServerDirectory" is the database server's folder.
inline constexpr const char* kDatabaseServerKey = "Software\\Borland\\InterBase\\CurrentVersion";
inline constexpr const char* kDatabaseServerDirectoryValue = "ServerDirectory";
inline constexpr const char* kDatabaseServerProgram = "ibserver";
inline constexpr const char* kDatabaseServerArgument = "-a";

// How long a restart waits for the running server to end before it gives up.
inline constexpr int kServerStopWaitMs = 10000;
// How long StartIbServer gives the database server to come up before it returns.
inline constexpr int kDatabaseServerStartPauseMs = 1000;

// The registered path; false (and `path` unchanged) when the registration key is missing.
bool GetTessaroComServerFileName(std::string& path);
// The process id of the running server, 0 when it does not run.
pid_t IsTessaroComServerRunning();
// Ends a running server (SIGTERM, then a bounded wait that serves the caller's message
// queue) and starts it again detached in its folder. False when it does not end in time, the
// caller's queue shuts down meanwhile, it is not registered or it cannot be started.
bool RestartTessaroComServer(int stopWaitMs = kServerStopWaitMs);

// The database server's program path, "" when no folder is configured.
std::string DatabaseServerProgram();
bool IsIBServerRunning();
// Starts the database server with "-a", detached in its folder; true when it was started.
// Returns after a pause that serves the caller's message queue, in every case.
bool StartIbServer(int pauseMs = kDatabaseServerStartPauseMs);

}  // namespace testools
