// The corrections journal's files: one per day, old ones removed, a failed write loses one line.
#include <gtest/gtest.h>

#include <fstream>

#include "gnss_test_support.h"
#include "timedrvgnss/corrections_journal.h"
#include "timedrvgnss/user_files.h"

using namespace timedrvgnss;

namespace {

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A folder holding one journal file for each of the `days` days up to `last`, and two others.
std::filesystem::path DailyFiles(gnss_test::ScratchFolders& scratch, const std::string& name, platform::DateTime last,
                                 int days) {
  const auto folder = scratch.New(name);
  for (int age = 0; age < days; ++age) std::ofstream(folder / TCorrectionsJournal::FileName(last - age)) << "old\n";
  std::ofstream(folder / "TimeDrvGnssNotes.log") << "kept\n";  // not a journal name
  std::ofstream(folder / "Tempora.log") << "kept\n";
  return folder;
}

}  // namespace

TEST(CorrectionsJournal, KeepsThirtyDaysOfDailyFiles) {
  gnss_test::ScratchFolders scratch;
  const platform::DateTime today = platform::EncodeDateTime(2027, 3, 31, 8, 0, 0, 0);
  const auto folder = DailyFiles(scratch, "journal-days", today, 46);  // today and 45 days back

  TCorrectionsJournal journal(folder);
  ASSERT_TRUE(journal.Append(today, {"установлено", "31.03.2027 08:00:00.000", "+5", "смещение +0 ч", "GPS", ""}, 0));
  EXPECT_EQ(TCorrectionsJournal::FileName(today), "TimeDrvGnss20270331.log");
  const auto left = Names(folder);
  ASSERT_EQ(left.size(), 31u + 2);  // 31 days back to 01.03, and the two other files
  EXPECT_EQ(left.front(), "Tempora.log");
  EXPECT_EQ(left[1], "TimeDrvGnss20270301.log");
  EXPECT_EQ(left.back(), "TimeDrvGnssNotes.log");
  EXPECT_EQ(gnss_test::ReadLines(folder / "TimeDrvGnss20270331.log").back(),
            "31.03.2027 08:00:00.000; установлено; 31.03.2027 08:00:00.000; +5; смещение +0 ч; GPS; ");
}

TEST(CorrectionsJournal, RemovesNothingBecauseTheClockLeaptForward) {
  const platform::DateTime today = platform::EncodeDateTime(2026, 12, 12, 8, 0, 0, 0);
  const platform::DateTime in2094 = platform::EncodeDateTime(2094, 1, 12, 8, 0, 5, 0);
  struct Case {
    const char* name;
    int days;            // files before the leap, one per day up to today
    size_t journalLeft;  // journal files after the lines written at 2094
  };
  // With a leap seen between two lines, none goes (31 days is a full journal: 30 back and today).
  const Case cases[] = {{"a few days of files", 5, 5 + 1}, {"a full journal", 31, 31 + 1}};
  for (const Case& c : cases) {
    gnss_test::ScratchFolders scratch;
    const auto folder = DailyFiles(scratch, "journal-leap", today, c.days);
    TCorrectionsJournal journal(folder);
    ASSERT_TRUE(journal.Append(today, {"установлено", "", "+1", "", "", "before"}, 1000));
    // Five seconds later by the tick counter, 67 years later by the clock.
    ASSERT_TRUE(journal.Append(in2094, {"установлено", "", "-2117000000000", "", "", "leap"}, 6000));
    ASSERT_TRUE(journal.Append(in2094 + platform::kOneMs, {"не установлено", "", "", "", "", "after"}, 6001));
    EXPECT_EQ(Names(folder).size(), c.journalLeft + 2) << c.name;
    EXPECT_EQ(gnss_test::ReadLines(folder / TCorrectionsJournal::FileName(today)).size(), 2u) << c.name;
  }
  // Started with the clock already far ahead (no earlier line to compare): the newest 30 stay.
  gnss_test::ScratchFolders scratch;
  const auto folder = DailyFiles(scratch, "journal-late-start", today, 40);
  TCorrectionsJournal journal(folder);
  ASSERT_TRUE(journal.Append(in2094, {"установлено", "", "", "", "", "first"}, 0));
  const auto left = Names(folder);
  ASSERT_EQ(left.size(), 31u + 2);  // the 30 newest before the line, and the 2094 file it wrote
  EXPECT_EQ(left[1], TCorrectionsJournal::FileName(today - 29));
}

TEST(CorrectionsJournal, LosesOnlyTheLineItCannotWrite) {
  gnss_test::ScratchFolders scratch;
  const auto folder = scratch.New("journal-lost") / "later";
  TCorrectionsJournal journal(folder);
  const platform::DateTime now = platform::EncodeDateTime(2027, 3, 31, 8, 0, 0, 0);
  EXPECT_FALSE(journal.Append(now, {"установлено", "", "", "", "", "first"}));  // no folder yet
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(journal.Append(now, {"установлено", "", "", "", "", "second"}));
  const auto lines = gnss_test::ReadLines(folder / TCorrectionsJournal::FileName(now));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("second"), std::string::npos);
  EXPECT_FALSE(TCorrectionsJournal().Append(now, {}));  // no folder: the journal is off

  EXPECT_EQ(UserFilesFolder("/opt/tessaro/bin/Tempora.ini"), std::filesystem::path("/opt/tessaro/bin"));
  EXPECT_TRUE(UserFilesFolder("").empty());
}
