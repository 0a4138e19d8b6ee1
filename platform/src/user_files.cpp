#include "platform/user_files.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/run_mode.h"

namespace platform {
namespace {

// The base-directory convention asks for 0700 on folders it creates for a user.
constexpr unsigned kPrivateFolderMode = 0700;
// Our own subfolder of the user's configuration and state folders.
const char* const kOwnSubfolder = "/tessaro";

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool IsWritableFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

// Relative values are invalid by the convention and are ignored, as an unset one.
std::string BaseFolder(const std::string& value, const std::string& home, const char* fallback) {
  if (!value.empty() && value.front() == '/') return value;
  return home + fallback;
}

// The system's program folders hold what the package manager installed and nothing else: root
// may write there, but a file a user's run left behind would outlive the package's removal.
bool InSystemProgramTree(const std::string& folder) {
  const std::string normal = std::filesystem::path(folder).lexically_normal().string();
  return normal == "/usr" || normal.rfind("/usr/", 0) == 0;
}

std::string ChooseFolder(const std::string& programDir, const UserFileEnvironment& env, const std::string& base) {
  if (!programDir.empty() && !InSystemProgramTree(programDir) && env.writable(programDir)) return programDir;
  const std::string folder = base + kOwnSubfolder;
  MakeFolders(folder, kPrivateFolderMode);
  return folder;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

UserFileEnvironment UserFileEnvironment::Current() {
  UserFileEnvironment env;
  env.home = EnvOrEmpty("HOME");
  if (env.home.empty()) {
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
  }
  if (env.home.empty()) env.home = "/tmp";
  env.xdgConfigHome = EnvOrEmpty("XDG_CONFIG_HOME");
  env.xdgStateHome = EnvOrEmpty("XDG_STATE_HOME");
  env.writable = IsWritableFolder;
  return env;
}

std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(".") : exe.parent_path().string();
}

std::string ConfigHome(const UserFileEnvironment& env) { return BaseFolder(env.xdgConfigHome, env.home, "/.config"); }

std::string StateHome(const UserFileEnvironment& env) {
  return BaseFolder(env.xdgStateHome, env.home, "/.local/state");
}

std::string SettingsFolder(const std::string& programDir, const UserFileEnvironment& env) {
  return ChooseFolder(programDir, env, ConfigHome(env));
}

std::string LogFolder(const std::string& programDir, const UserFileEnvironment& env) {
  return ChooseFolder(programDir, env, StateHome(env));
}

std::string LogFolderForSettings(const std::string& settingsFolder, const UserFileEnvironment& env) {
  const auto normal = [](const std::string& path) {
    std::string text = std::filesystem::path(path).lexically_normal().string();
    if (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  // The shell puts its settings into the user's configuration folder exactly when its program
  // folder is not writable, and its log into the state folder then.
  if (normal(settingsFolder) == normal(ConfigHome(env) + kOwnSubfolder)) return ChooseFolder("", env, StateHome(env));
  // A service's settings in /etc/tessaro go with its logs in /var/log/tessaro.
  if (normal(settingsFolder) == normal(ServiceSettingsFolder())) return ServiceLogFolder();
  return settingsFolder;
}

bool MakeFolders(const std::string& path, unsigned mode) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return !path.empty() && S_ISDIR(st.st_mode);
  const std::string parent = ParentOf(path);
  if (parent != path) MakeFolders(parent, mode);
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
