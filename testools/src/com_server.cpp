/*
 * Finds the Tessaro COM server program through its class registration, checks whether it runs, and
 * restarts it; it also builds the database server's path from a registry folder and starts it.
 * Registered commands pass through ProgramPath so that process lookups match on the bare program
 * path. Every wait goes through ServeMessagesUntil, so messages keep being served while waiting.
 */
#include "testools/com_server.h"

#include "platform/registry.h"
#include "testools/message_pump.h"
#include "platform/process_control.h"
#include "testools/tes_registry.h"

namespace testools {

namespace {

// The program part of a registered command: surrounding quotes are removed.
std::string ProgramPath(std::string text) {
  // A quoted command keeps only the text between the first quote and the next: "\"/opt/x/srv\" -a"
  // gives /opt/x/srv. Without a closing quote, everything after the opening one is kept; unquoted
  // text is returned whole.
  if (text.size() >= 2 && text.front() == '"') {
    const size_t close = text.find('"', 1);
    text = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  return text;
}

}  // namespace

bool GetTessaroComServerFileName(std::string& path) {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_CLASSES_ROOT);
    if (!registry.OpenKeyReadOnly(kComServerRegistrationKey)) return false;
    path = registry.ReadString("");
    return true;
  });
}

pid_t IsTessaroComServerRunning() {
  std::string path;
  // Without a registration this reports 0, meaning no process.
  if (!GetTessaroComServerFileName(path)) return 0;
  return platform::FindProcessOfProgram(ProgramPath(path));
}

bool RestartTessaroComServer(int stopWaitMs) {
  std::string path;
  // The result is ignored: a missing registration leaves the path empty, and the emptiness check
  // below then refuses the start.
  GetTessaroComServerFileName(path);
  const std::string program = ProgramPath(path);
  if (const pid_t running = platform::FindProcessOfProgram(program)) {
    platform::AskProcessToEnd(running);
    // The process gets stopWaitMs to exit; if it is still running, no second copy is started.
    if (!ServeMessagesUntil([&] { return !platform::IsProcessOfProgram(running, program); }, stopWaitMs)) return false;
  }
  if (program.empty()) return false;
  // Started in its own folder; a non-zero result counts as success.
  return platform::StartDetached(program, {}, platform::FolderOf(program)) != 0;
}

std::string DatabaseServerProgram() {
  std::string folder = TTesRegistry("").ReadStringValue(kDatabaseServerKey, kDatabaseServerDirectoryValue, "");
  if (folder.empty()) return {};
  // Makes sure exactly one slash separates the folder from the program name.
  if (folder.back() != '/') folder += '/';
  return folder + kDatabaseServerProgram;
}

bool IsIBServerRunning() { return platform::FindProcessOfProgram(DatabaseServerProgram()) != 0; }

bool StartIbServer(int pauseMs) {
  const std::string program = DatabaseServerProgram();
  const bool started = !program.empty() && platform::StartDetached(program, {kDatabaseServerArgument}, platform::FolderOf(program)) != 0;
  // The predicate never holds, so this always waits the full pauseMs while serving messages,
  // whether or not the start worked.
  ServeMessagesUntil([] { return false; }, pauseMs);
  return started;
}

}  // namespace testools
