// The corrections journal's files: one per day, old ones removed, a failed write loses one line.
#include <gtest/gtest.h>

#include <fstream>

#include "gnss_test_support.h"
#include "timedrvgnss/corrections_journal.h"
#include "timedrvgnss/user_files.h"

using namespace timedrvgnss;

TEST(CorrectionsJournal, KeepsThirtyDaysOfDailyFiles) {
  gnss_test::ScratchFolders scratch;
  const auto folder = scratch.New("journal-days");
  const platform::DateTime today = platform::EncodeDateTime(2027, 3, 31, 8, 0, 0, 0);
  for (int age : {0, 1, 30, 31, 45}) std::ofstream(folder / TCorrectionsJournal::FileName(today - age)) << "old\n";
  std::ofstream(folder / "TimeDrvGnssNotes.log") << "kept\n";  // not a journal name
  std::ofstream(folder / "Tempora.log") << "kept\n";

  TCorrectionsJournal journal(folder);
  ASSERT_TRUE(journal.Append(today, {"установлено", "31.03.2027 08:00:00.000", "+5", "смещение +0 ч", "GPS", ""}));
  EXPECT_EQ(TCorrectionsJournal::FileName(today), "TimeDrvGnss20270331.log");
  std::vector<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(folder)) left.push_back(item.path().filename().string());
  std::sort(left.begin(), left.end());
  const std::vector<std::string> expected = {"Tempora.log", "TimeDrvGnss20270301.log", "TimeDrvGnss20270330.log",
                                             "TimeDrvGnss20270331.log", "TimeDrvGnssNotes.log"};
  EXPECT_EQ(left, expected);
  EXPECT_EQ(gnss_test::ReadLines(folder / "TimeDrvGnss20270331.log").back(),
            "31.03.2027 08:00:00.000; установлено; 31.03.2027 08:00:00.000; +5; смещение +0 ч; GPS; ");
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
