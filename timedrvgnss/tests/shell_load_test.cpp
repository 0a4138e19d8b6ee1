// The real shell loads the real module, which takes its receiver (nmea-sim) through the
// registry's COM mapping and corrects the shell's simulated clock: the one clock of the shell
// and its modules, which a probe module shows through the time stamps of the shell's log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gnss_test_support.h"
#include "test_support/child_process.h"
#include "test_support/file_text.h"
#include "test_support/wait.h"


namespace {

std::string BinFolder() {
  const char* bin = std::getenv("TESSARO_BIN");
  return bin ? bin : "";
}

using test_support::Spawn;
using test_support::Stop;

// Seconds of a "dd.mm.yyyy h:mm:ss" stamp, read as if it were UTC (only differences count).
int64_t StampSeconds(const std::string& stamp) {
  tm t{};
  if (std::sscanf(stamp.c_str(), "%d.%d.%d %d:%d:%d", &t.tm_mday, &t.tm_mon, &t.tm_year, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    return INT64_MIN;
  t.tm_mon -= 1;
  t.tm_year -= 1900;
  return timegm(&t);
}

// The probe module's lines in the shell's log: how far the shell's stamp is ahead of the real
// time the probe put in the message, in whole seconds.
std::vector<int64_t> ProbeLeads(const std::filesystem::path& log) {
  std::vector<int64_t> leads;
  for (const auto& line : gnss_test::ReadLines(log)) {
    const auto sep = line.find(" : clock probe, real time ");
    if (sep == std::string::npos) continue;
    leads.push_back(StampSeconds(line.substr(0, sep)) - StampSeconds(line.substr(line.find("real time ") + 10)));
  }
  return leads;
}

}  // namespace

TEST(ShellWithModule, LoadsTheModuleWhichCorrectsTheShellsClockFromTheSimulator) {
  const std::string bin = BinFolder();
  ASSERT_FALSE(bin.empty());
  gnss_test::ScratchFolders scratch;
  const auto folder = scratch.New("shell");
  std::filesystem::create_directories(folder / "bin");
  for (const char* file : {"tempora", "TimeDrvGnss.so"})
    std::filesystem::copy_file(std::filesystem::path(bin) / file, folder / "bin" / file);
  const char* probes = std::getenv("GNSS_TEST_PLUGINS");
  ASSERT_NE(probes, nullptr);
  std::filesystem::copy_file(std::filesystem::path(probes) / "TimeDrvClockProbe.so", folder / "bin" / "TimeDrvClockProbe.so");
  std::filesystem::create_directory_symlink(std::filesystem::path(bin) / ".." / "lib", folder / "lib");

  const auto link = folder / "gps";
  const pid_t sim = Spawn({bin + "/nmea-sim", "--baud", "115200", "--link", link.string(), "--seconds", "30"},
                          (folder / "sim.out").string(), {});
  ASSERT_GT(sim, 0);
  ASSERT_TRUE(test_support::WaitUntil([&] { return std::filesystem::exists(link); }, 5000));
  const std::string setCom = bin + "/tessaro-reg set 'HKLM\\Software\\Korvex\\SerialPorts' COM5 '" + link.string() + "'";
  ASSERT_EQ(std::system(setCom.c_str()), 0);
  gnss_test::WriteIni(folder / "bin" / "Tempora.ini",
                      "[TimeDrvGnss]\nPort=COM5\nBaudRate=115200\nbAutoStart=1\nbSynchroMode=1\nTimeDiscret=2\n");

  // The shell's clock runs 7 s ahead of the receiver.
  const pid_t shell = Spawn({(folder / "bin" / "tempora").string()}, (folder / "tempora.out").string(),
                            {"TESSARO_CLOCK=simulated:7", "QT_QPA_PLATFORM=offscreen"}, folder / "bin");
  ASSERT_GT(shell, 0);
  const bool corrected = test_support::WaitUntil([&] { return gnss_test::JournalLines(folder / "bin").size() >= 2; }, 15000);
  // A probe line written after the correction.
  const auto log = folder / "bin" / "Tempora.log";
  const size_t probeLinesBefore = ProbeLeads(log).size();
  const bool probedAfter = test_support::WaitUntil([&] { return ProbeLeads(log).size() > probeLinesBefore; }, 5000);
  const int shellStatus = Stop(shell);
  Stop(sim);
  ASSERT_TRUE(corrected) << "journal lines: " << gnss_test::JournalLines(folder / "bin").size();
  EXPECT_TRUE(WIFEXITED(shellStatus) && WEXITSTATUS(shellStatus) == 0)
      << shellStatus << "; the shell wrote:\n" << test_support::ReadFileText((folder / "tempora.out").string());

  const auto lines = gnss_test::JournalLines(folder / "bin");
  auto correctionMs = [](const std::string& line) {
    std::vector<std::string> parts;
    for (size_t at = 0, next; at != std::string::npos; at = next == std::string::npos ? next : next + 2) {
      next = line.find("; ", at);
      parts.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
    }
    return parts.size() > 3 ? std::stod(parts[3]) : 1e9;
  };
  EXPECT_NE(lines[0].find("установлено"), std::string::npos) << lines[0];
  // 7 s, plus the RMC's 100 ms after its second, plus its time on the line.
  EXPECT_GT(correctionMs(lines[0]), 7000) << lines[0];
  EXPECT_LT(correctionMs(lines[0]), 7400) << lines[0];
  EXPECT_LT(std::abs(correctionMs(lines[1])), 400) << lines[1];  // the clock stays corrected

  // The module corrected the shell's own clock: 7 s ahead before, with the real time after
  // (a stamp is cut to whole seconds, and the corrected clock may still be some 0.4 s off).
  ASSERT_TRUE(probedAfter) << test_support::ReadFileText(log.string());
  const auto leads = ProbeLeads(log);
  EXPECT_GE(leads.front(), 6) << test_support::ReadFileText(log.string());
  EXPECT_LE(leads.front(), 8);
  EXPECT_LE(std::abs(leads.back()), 1) << test_support::ReadFileText(log.string());
}
