#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/registry.h"
#include "tavor/settings.h"
#include "tavor_test_support.h"
#include "test_support/wait.h"

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const char* program) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Waits up to `limitMs` for the child; -1 when it is still running.
int WaitExit(pid_t pid, int limitMs) {
  for (int waited = 0; waited <= limitMs; waited += 20) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

std::string ReadAll(const fs::path& folder) {
  std::string all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path());
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

TEST(TavorInstance, SecondStartHandsOverToTheFirstAndEnds) {
  const char* program = std::getenv("TAVOR_PROGRAM");
  ASSERT_NE(program, nullptr);
  test_support::ScopedRegistryFolder registry;
  const fs::path runtime = fs::path(registry.Path()) / "runtime";
  const fs::path logs = fs::path(registry.Path()) / "logs";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  fs::create_directories(logs);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  {
    // No serial device and no schedule: the program must not reach for a port on its own.
    tavor::TSettings s;
    tavor::SetDefaults(s);
    s.ComNumber = 9;
    s.ScheduleActive = false;
    s.LogFolder = logs.string() + "/";
    tavor::SaveSettings(s);
    tavor_test::MapCom(9, "/nonexistent/tavor-port");
  }
  const pid_t first = Spawn(program);
  // The first instance has started once its start line is in the daily log.
  test_support::WaitUntil([&] { return ReadAll(logs).find("Начало работы модуля Тавор.") != std::string::npos; }, 5000);
  ASSERT_NE(ReadAll(logs).find("Начало работы модуля Тавор."), std::string::npos);
  // The second saves the settings at its end: make that visible by removing a value first.
  {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(tavor::kSettingsKey, false));
    reg.DeleteValue("Tray");
  }
  const pid_t second = Spawn(program);
  EXPECT_EQ(WaitExit(second, 5000), 0);
  EXPECT_EQ(WaitExit(first, 0), -1) << "the first instance must keep running";
  {
    platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly(tavor::kSettingsKey));
    EXPECT_TRUE(reg.ValueExists("Tray"));
  }
  EXPECT_EQ(ReadAll(logs).find("Окончание работы модуля Тавор."), std::string::npos);
  kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 10000), 0);
  EXPECT_NE(ReadAll(logs).find("Окончание работы модуля Тавор."), std::string::npos);
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
