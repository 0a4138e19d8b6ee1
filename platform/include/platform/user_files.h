#pragma once
// Where the files that a user writes go: settings and logs stay next to the program while its
// folder is writable (the build tree, a copied folder), and go to the user's configuration and
// state folders when it is not (an installed program). Callers fix a path once at start-up; the
// folders are created (private to the user) when they are missing, and a folder that cannot be
// created is still returned, so that the writer's own error handling takes over.
#include <functional>
#include <string>

namespace platform {

// What the choice depends on. Current() reads the process's environment; tests fill it in.
struct UserFileEnvironment {
  std::string home;            // $HOME, else the password entry
  std::string xdgConfigHome;   // $XDG_CONFIG_HOME as set (ignored unless absolute)
  std::string xdgStateHome;    // $XDG_STATE_HOME as set (ignored unless absolute)
  std::function<bool(const std::string& folder)> writable;  // may this user create files there

  static UserFileEnvironment Current();
};

// The folder of the running program file (links resolved), where its modules live and where the
// decision below starts; "." when it cannot be read.
std::string ProgramFolder();

// $XDG_CONFIG_HOME, else ~/.config; $XDG_STATE_HOME, else ~/.local/state.
std::string ConfigHome(const UserFileEnvironment& env = UserFileEnvironment::Current());
std::string StateHome(const UserFileEnvironment& env = UserFileEnvironment::Current());

// The folder for settings files (Tempora.ini): programDir, else <ConfigHome>/tessaro. A program
// folder under /usr is never chosen, even for root, who may write there.
std::string SettingsFolder(const std::string& programDir,
                           const UserFileEnvironment& env = UserFileEnvironment::Current());
// The folder for logs and journals (Tempora.log): programDir, else <StateHome>/tessaro.
std::string LogFolder(const std::string& programDir, const UserFileEnvironment& env = UserFileEnvironment::Current());

// The log folder that goes with a settings folder SettingsFolder chose, for code that learns only
// the settings path (the shell's modules): <StateHome>/tessaro when the settings live in
// <ConfigHome>/tessaro, the service's log folder when they live in the service's settings folder
// (run_mode.h), else the settings folder itself (the program folder, a test's folder).
std::string LogFolderForSettings(const std::string& settingsFolder,
                                 const UserFileEnvironment& env = UserFileEnvironment::Current());

// mkdir -p; new folders get `mode`. False when the folder does not exist afterwards.
bool MakeFolders(const std::string& path, unsigned mode);

}  // namespace platform
