// The module hands its receiver's time to a real chronyd: nmea-sim plays a receiver whose clock
// is ahead of the computer's by a known offset, the shell with the module (ClockSink 1) feeds a
// private chronyd's SOCK reference clock, and chronyc must find that reference clock reachable,
// selected, and off by the receiver's offset. The daemon runs with -x (it never touches the
// clock), its own configuration, and every socket and file in the test's folder.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "test_support/child_process.h"
#include "gnss_test_support.h"
#include "test_support/file_text.h"
#include "test_support/wait.h"

namespace fs = std::filesystem;

namespace {

constexpr double kReceiverAheadSeconds = 2.5;  // nmea-sim's --offset
// The arrival is stamped on the module's thread, which a loaded machine (ctest -j2) can hold
// back by a few milliseconds; about 1 ms otherwise.
constexpr double kToleranceSeconds = 0.010;

std::string FindProgram(const std::string& name) {
  for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const fs::path path = fs::path(folder) / name;
    if (::access(path.c_str(), X_OK) == 0) return path.string();
  }
  return {};
}

// Output of a short command, "" when it failed.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 512> buf;
    for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) out.append(buf.data(), n);
    if (::pclose(pipe) != 0) out.clear();
  }
  return out;
}

std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// The CSV line of chronyc's report about the reference clock GNSS, split into fields.
std::vector<std::string> GnssLine(const std::string& report, size_t nameField) {
  std::stringstream in(report);
  for (std::string line; std::getline(in, line);) {
    auto fields = CsvFields(line);
    if (fields.size() > nameField && fields[nameField] == "GNSS") return fields;
  }
  return {};
}

class ChronyDaemon : public ::testing::Test {
 protected:
  void TearDown() override {
    test_support::Stop(shell_);
    test_support::Stop(sim_);
    test_support::Stop(chronyd_);
  }

  std::string Chronyc(const std::string& report) {
    return Output("timeout 10 " + chronyc_ + " -c -h " + (folder_ / "cmd" / "chronyd.sock").string() + " " + report);
  }

  gnss_test::ScratchFolders scratch_;
  fs::path folder_;
  std::string chronyc_;
  pid_t chronyd_ = -1, sim_ = -1, shell_ = -1;
};

TEST_F(ChronyDaemon, SelectsTheModulesReferenceClockAtTheReceiversOffset) {
  const std::string chronyd = FindProgram("chronyd");
  chronyc_ = FindProgram("chronyc");
  if (chronyd.empty() || chronyc_.empty()) GTEST_SKIP() << "chronyd/chronyc not installed (Debian package chrony)";
  const char* binEnv = std::getenv("TESSARO_BIN");
  ASSERT_NE(binEnv, nullptr);
  const std::string bin = binEnv;
  folder_ = scratch_.New("chrony");
  // chronyd accepts a command socket only in a folder that no one else may enter.
  fs::create_directory(folder_ / "cmd");
  ::chmod((folder_ / "cmd").c_str(), 0700);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);

  const std::string f = folder_.string();
  gnss_test::WriteIni(folder_ / "chrony.conf",
                      "refclock SOCK " + f + "/gnss.sock refid GNSS poll 2 dpoll 0\n"
                      "pidfile " + f + "/chronyd.pid\n"
                      "driftfile " + f + "/chrony.drift\n"
                      "logdir " + f + "\n"
                      "port 0\n"
                      "cmdport 0\n"
                      "bindcmdaddress " + f + "/cmd/chronyd.sock\n");
  // -x: the clock is never touched; -d: in the foreground, as our child; -u: stay this user.
  chronyd_ = test_support::Spawn({chronyd, "-x", "-d", "-u", user->pw_name, "-f", f + "/chrony.conf"}, f + "/chronyd.out");
  ASSERT_GT(chronyd_, 0);
  const bool listening = test_support::WaitUntil(
      [&] { return fs::exists(folder_ / "cmd" / "chronyd.sock") || test_support::Ended(chronyd_) != -1; }, 10000);
  if (!listening || !fs::exists(folder_ / "cmd" / "chronyd.sock")) {
    const std::string said = test_support::ReadFileText(f + "/chronyd.out");
    chronyd_ = -1;
    GTEST_SKIP() << "chronyd -x cannot run here (it needs root, and its command socket): " << said;
  }
  if (GnssLine(Chronyc("sources"), 2).empty()) GTEST_SKIP() << "chronyc cannot reach the private chronyd";

  fs::create_directories(folder_ / "bin");
  for (const char* file : {"tempora", "TimeDrvGnss.so"}) fs::copy_file(fs::path(bin) / file, folder_ / "bin" / file);
  fs::create_directory_symlink(fs::path(bin) / ".." / "lib", folder_ / "lib");
  const fs::path link = folder_ / "gps";
  sim_ = test_support::Spawn({bin + "/nmea-sim", "--baud", "115200", "--offset", std::to_string(kReceiverAheadSeconds),
                           "--link", link.string(), "--seconds", "120"},
                          f + "/sim.out");
  ASSERT_GT(sim_, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return fs::exists(link); }, 5000));
  const std::string setCom = bin + "/tessaro-reg set 'HKLM\\Software\\Korvex\\SerialPorts' COM5 '" + link.string() + "'";
  ASSERT_EQ(std::system(setCom.c_str()), 0);
  // nmea-sim starts each RMC 100 ms after the second it names; the module adds that and the
  // sentence's time on the line, so the samples carry the receiver's own offset.
  gnss_test::WriteIni(folder_ / "bin" / "Tempora.ini",
                      "[TimeDrvGnss]\nPort=COM5\nBaudRate=115200\nbAutoStart=1\nbSynchroMode=1\n"
                      "ReceiverDelayMs=100\nbAddTransmissionTime=1\nClockSink=1\nChronySocket=" + f + "/gnss.sock\n");
  shell_ = test_support::Spawn({(folder_ / "bin" / "tempora").string()}, f + "/tempora.out", {"TESSARO_CLOCK=system"},
                            folder_ / "bin");
  ASSERT_GT(shell_, 0);

  // Reachable and selected ("*"): with a 4 s poll that takes a few polls.
  std::vector<std::string> source;
  const bool selected = test_support::WaitUntil([&] {
    source = GnssLine(Chronyc("sources"), 2);
    return source.size() > 5 && source[1] == "*" && source[5] != "0";
  }, 60000);
  ASSERT_TRUE(selected) << "sources: " << ::testing::PrintToString(source) << "\nchronyd:\n"
                        << test_support::ReadFileText(f + "/chronyd.out") << "\nshell:\n"
                        << test_support::ReadFileText(f + "/tempora.out");

  // The daemon found its clock behind the reference by the receiver's offset ("System time",
  // positive: the system clock is slow), and the samples since agree with that within the
  // tolerance (sourcestats' offset is what is left once the daemon took the offset in).
  // One more poll's samples in the daemon's estimate.
  std::vector<std::string> stats;
  test_support::WaitUntil([&] {
    stats = GnssLine(Chronyc("sourcestats"), 0);
    return stats.size() > 1 && std::stoi(stats[1]) >= 4;
  }, 20000);
  const auto tracking = CsvFields(Chronyc("tracking"));
  ASSERT_GT(tracking.size(), 4u) << Chronyc("tracking");
  ASSERT_GT(stats.size(), 6u);
  std::printf("chronyd: system clock %s s behind the reference; residual offset %s s over %s samples\n",
              tracking[4].c_str(), stats[6].c_str(), stats[1].c_str());
  EXPECT_EQ(tracking[1], "GNSS");
  EXPECT_NEAR(std::stod(tracking[4]), kReceiverAheadSeconds, kToleranceSeconds);
  EXPECT_GE(std::stoi(stats[1]), 4) << "samples";
  EXPECT_LT(std::fabs(std::stod(stats[6])), kToleranceSeconds) << "residual offset";

  const int shellStatus = test_support::Stop(shell_);
  shell_ = -1;
  EXPECT_TRUE(WIFEXITED(shellStatus) && WEXITSTATUS(shellStatus) == 0) << test_support::ReadFileText(f + "/tempora.out");
  EXPECT_NE(test_support::ReadFileText(f + "/tempora.out").find("передача времени; chronyd " + f + "/gnss.sock"),
            std::string::npos)
      << "the journal's line on standard error";
}

}  // namespace
