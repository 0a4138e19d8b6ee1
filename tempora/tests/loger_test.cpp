/*
 * Tests TLoger, which appends entries as lines to a log file and trims the oldest lines when the
 * file grows long, and the format of exception log lines. Each test makes its log file in a
 * temporary folder, writes through WriteLog with a level mask and reads the file back to see what
 * was kept. Other cases check that a path that cannot be opened for writing leaves FileEnabled
 * false and turns every write into a no-op.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tempora/exception_log_line.h"
#include "tempora/loger.h"
#include "shell_test_helpers.h"
#include "test_support/temp_folder.h"

namespace {

// Reads the file line by line without the newlines; a missing file gives an empty list.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Fills the file with "old 1" up to "old <count>", one per line, so the tests can see which old
// lines a trim removed.
void WriteNumberedLines(const std::filesystem::path& file, int count) {
  std::ofstream out(file);
  for (int i = 1; i <= count; ++i) out << "old " << i << "\n";
}

TEST(Loger, CreatesTheFileAndAppendsOneLinePerEntry) {
  const test_support::TempFolder scratch("log-new");
  const auto file = std::filesystem::path(scratch.Path()) / "Tempora.log";
  tempora::TLoger log(file.string());
  EXPECT_TRUE(log.FileEnabled());
  EXPECT_TRUE(std::filesystem::exists(file));
  // An entry is written only when its mask shares a bit with the file's: masks 1 and 3 do, mask 2
  // does not.
  log.WriteLog("первая", 1);
  log.WriteLog("skipped", 2);  // no common bit with the enabled file
  log.WriteLog("вторая", 3);
  EXPECT_EQ(ReadLines(file), (std::vector<std::string>{"первая", "вторая"}));
}

// Each write made while the file is too long removes the 50 oldest lines. 300 lines plus "new 1"
// leave 251, and the next write leaves 202. Once 48 more writes bring the file to exactly 250
// lines, one further write leaves 201.
TEST(Loger, TrimsALongFileByFiftyLinesPerEntry) {
  const test_support::TempFolder scratch("log-long");
  const auto file = std::filesystem::path(scratch.Path()) / "Tempora.log";
  WriteNumberedLines(file, 300);
  tempora::TLoger log(file.string());
  // The constructor reads the existing file, so Lines holds all 300 old lines before any write.
  EXPECT_EQ(log.Lines().size(), 300u);
  log.WriteLog("new 1", 1);
  auto lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 251u);
  EXPECT_EQ(lines.front(), "old 51");
  EXPECT_EQ(lines.back(), "new 1");
  log.WriteLog("new 2", 1);
  lines = ReadLines(file);
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ(lines.front(), "old 101");
  // Back in range: the following lines are appended until the file passes 250 again.
  for (int i = 3; i <= 50; ++i) log.WriteLog("new " + std::to_string(i), 1);
  EXPECT_EQ(ReadLines(file).size(), 250u);
  log.WriteLog("new 51", 1);
  lines = ReadLines(file);
  EXPECT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines.back(), "new 51");
}

// An empty path, a folder standing in the file's place, a missing parent folder and a parent that
// is a file all leave FileEnabled false. WriteLog on such a log must return quietly.
TEST(Loger, AFileThatCannotBeOpenedDisablesTheLog) {
  EXPECT_FALSE(tempora::TLoger("").FileEnabled());
  tempora::TLoger("").WriteLog("nothing", 1);

  // A folder where the file should be, and a folder that does not exist.
  const test_support::TempFolder scratch("log-blocked");
  const auto folder = std::filesystem::path(scratch.Path());
  std::filesystem::create_directory(folder / "Tempora.log");
  tempora::TLoger blocked((folder / "Tempora.log").string());
  EXPECT_FALSE(blocked.FileEnabled());
  blocked.WriteLog("lost", 1);
  EXPECT_FALSE(tempora::TLoger((folder / "missing" / "Tempora.log").string()).FileEnabled());
  // A folder that cannot exist, since a file holds its name: binds the superuser too.
  std::ofstream(folder / "file") << "x";
  tempora::TLoger underFile((folder / "file" / "Tempora.log").string());
  EXPECT_FALSE(underFile.FileEnabled());
  underFile.WriteLog("lost", 1);
  // The failed open must not have replaced or removed the file that stands where the parent folder
  // would be.
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "file"));
}

TEST(Loger, AReadOnlyFileIsNeverWritten) {
  const test_support::TempFolder scratch("log-readonly");
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);  // the ordinary user below must reach the file
  const auto file = std::filesystem::path(scratch.Path()) / "Tempora.log";
  WriteNumberedLines(file, 3);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  // Is true only when the log came up disabled and the three old lines are still all there. It
  // runs in whichever process is an ordinary user.
  const auto readOnlyLogStaysDisabled = [&] {
    tempora::TLoger log(file.string());
    const bool enabled = log.FileEnabled();
    log.WriteLog("new", 1);
    return !enabled && ReadLines(file).size() == 3u;
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(readOnlyLogStaysDisabled());
    return;
  }
  // File modes do not bind the superuser (CI runs as root): check as an ordinary user in a child.
  constexpr uid_t kNobody = 65534;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, because after setuid the process can no longer change
    // its group. Exit status 2 marks a failed drop.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    ::_exit(readOnlyLogStaysDisabled() ? 0 : 1);
  }
  int status = 0;
  // The parent waits for that child and requires a normal exit with status 0.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read-only file was written to; 2: could not drop to an ordinary user";
}

// The expected lines show the format: day and month with two digits, the hour without a leading
// zero, two-digit minutes and seconds, and no milliseconds. Then come " : " and the text, even
// when the text is empty.
TEST(Loger, ExceptionLineFormat) {
  EXPECT_EQ(tempora::FormatExceptionLogLine(platform::EncodeDateTime(2024, 3, 5, 9, 7, 3, 400), "Сбой"),
            "05.03.2024 9:07:03 : Сбой");
  EXPECT_EQ(tempora::FormatExceptionLogLine(platform::EncodeDateTime(2024, 12, 31, 23, 59, 59, 0), ""),
            "31.12.2024 23:59:59 : ");
}

}  // namespace
