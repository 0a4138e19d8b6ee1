/*
 * Checks how DecideRunMode turns arguments and a RunModeEnvironment into a RunMode, and how the
 * service folder helpers choose their paths. The environment is brace-initialised with five
 * strings. By the case descriptions, the first is an X display, the second a Wayland display and
 * the third a platform named by the user. The service helpers read configurationDirectory and
 * logsDirectory and fall back to fixed folders when these are empty.
 */
#include "platform/run_mode.h"

#include <gtest/gtest.h>

#include "platform/user_files.h"

namespace {

using platform::DecideRunMode;
using platform::RunModeEnvironment;

TEST(RunMode, WithoutADisplayTheProgramChoosesAWindowlessPlatformUnlessOneIsNamed) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    RunModeEnvironment env;
    bool service, headless;
    const char* platform;
  };
  // Without a display and without a named platform, the program runs headless on "offscreen". A
  // named platform keeps a normal run windowed and leaves qtPlatform empty. --service is always
  // headless, even with a display, and it picks "offscreen" only when no platform is named.
  const Case cases[] = {
      {"an X session", {}, {":0", "", "", "", ""}, false, false, ""},
      {"a Wayland session", {}, {"", "wayland-0", "", "", ""}, false, false, ""},
      {"no display at all", {}, {"", "", "", "", ""}, false, true, "offscreen"},
      {"no display, a platform named by the user", {}, {"", "", "offscreen", "", ""}, false, false, ""},
      {"the service option", {"--service"}, {"", "", "", "", ""}, true, true, "offscreen"},
      {"a service started from a session keeps no windows", {"--service"}, {":0", "", "", "", ""}, true, true,
       "offscreen"},
      {"a service with a platform named keeps it", {"--service"}, {"", "", "minimal", "", ""}, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::RunMode mode = DecideRunMode(c.arguments, c.env);
    EXPECT_EQ(mode.service, c.service);
    EXPECT_EQ(mode.headless, c.headless);
    EXPECT_EQ(mode.qtPlatform, c.platform);
  }
}

TEST(RunMode, TheServiceOptionIsTakenOutOfTheCommandLine) {
  // --service is removed, and the other arguments keep their order.
  const platform::RunMode mode = DecideRunMode({"--service", "-bar", "NOMENU"}, {":0", "", "", "", ""});
  EXPECT_EQ(mode.arguments, (std::vector<std::string>{"-bar", "NOMENU"}));
}

TEST(ServiceFolders, AreSystemdsWhenTheUnitGivesThemElseTheFixedOnes) {
  RunModeEnvironment env;
  EXPECT_EQ(platform::ServiceSettingsFolder(env), "/etc/tessaro");
  EXPECT_EQ(platform::ServiceLogFolder(env), "/var/log/tessaro");
  // Only the first entry of the colon-separated list is used, here /etc/tessaro. The logs
  // directory is taken as it stands.
  env.configurationDirectory = "/etc/tessaro:/etc/other";  // systemd lists several with ':'
  env.logsDirectory = "/var/log/tessaro/tempora";
  EXPECT_EQ(platform::ServiceSettingsFolder(env), "/etc/tessaro");
  EXPECT_EQ(platform::ServiceLogFolder(env), "/var/log/tessaro/tempora");
}

TEST(ServiceFolders, AModuleThatLearnsOnlyTheSettingsPathFindsTheServicesLogFolder) {
  // The GNSS journal follows the shell's settings path: /etc/tessaro is the service's.
  platform::UserFileEnvironment env;
  env.home = "/home/operator";
  // No folder counts as writable here. The two variables below are cleared so the expected fixed
  // folders do not depend on the environment the test runs in.
  env.writable = [](const std::string&) { return false; };
  ::unsetenv("CONFIGURATION_DIRECTORY");
  ::unsetenv("LOGS_DIRECTORY");
  // A trailing slash on the service's settings folder still maps to the service log folder. Any
  // other settings folder is its own log folder.
  EXPECT_EQ(platform::LogFolderForSettings("/etc/tessaro/", env), "/var/log/tessaro");
  EXPECT_EQ(platform::LogFolderForSettings("/opt/tempora", env), "/opt/tempora");
}

TEST(RunMode, TheMissingSettingsLineNamesTheExpectedFile) {
  const std::string line = platform::MissingSettingsLine("tempora", "/etc/tessaro/Tempora.ini");
  // The line starts with the program name and a colon, and it names the settings file that was
  // expected.
  EXPECT_EQ(line.rfind("tempora: ", 0), 0u) << line;
  EXPECT_NE(line.find("/etc/tessaro/Tempora.ini"), std::string::npos) << line;
}

}  // namespace
