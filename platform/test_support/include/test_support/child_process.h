#pragma once
// Child programs of end-to-end tests: started with their output in a file and an
// environment of ours plus a few entries, ended by a signal with a bounded wait.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {

// Starts argv[0] (a path) with stdout and stderr to `output`; the environment is ours with
// `env` ("NAME=value") put over it; -1 when it did not start.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& output, const std::vector<std::string>& env = {},
                   const std::filesystem::path& cwd = {}) {
  std::vector<std::string> envText;
  auto overridden = [&](const std::string& entry) {
    for (const auto& e : env)
      if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) envText.emplace_back(*e);
  for (const auto& e : env)
    if (e.back() != '=') envText.push_back(e);  // "NAME=" removes NAME
  std::vector<char*> args, envs;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envText) envs.push_back(const_cast<char*>(e.c_str()));
  envs.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envs.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status once the child has ended, or -1 while it runs.
inline int Ended(pid_t pid) {
  int status = 0;
  return pid > 0 && waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

// Sends `signal`, then waits up to `timeoutMs` (then SIGKILL); the exit status, -1 when killed.
inline int Stop(pid_t pid, int signal = SIGTERM, int timeoutMs = 10000) {
  if (pid <= 0) return -1;
  kill(pid, signal);
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

}  // namespace test_support
