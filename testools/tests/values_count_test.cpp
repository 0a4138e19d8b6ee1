// The library's value-counter tree through the exports.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "TesTools.h"

namespace {

// The counts live in one tree shared by the whole library, so every test starts and ends with it
// emptied.
class ValuesCounts : public ::testing::Test {
 protected:
  void SetUp() override { DeleteAllValuesCount(); }
  void TearDown() override { DeleteAllValuesCount(); }

  // With a single task under script 1 and query 2, each level's sum equals that task's own
  // numbers.
  static void ExpectCounts(const TUserTask& task, int total, int ready) {
    EXPECT_EQ(GetAllTotalValuesCount(), total);
    EXPECT_EQ(GetScriptTotalValuesCount(1), total);
    EXPECT_EQ(GetPQLTotalValuesCount(1, 2), total);
    EXPECT_EQ(GetTaskTotalValuesCount(1, 2, &task), total);
    EXPECT_EQ(GetAllReadyValuesCount(), ready);
    EXPECT_EQ(GetScriptReadyValuesCount(1), ready);
    EXPECT_EQ(GetPQLReadyValuesCount(1, 2), ready);
    EXPECT_EQ(GetTaskReadyValuesCount(1, 2, &task), ready);
  }
};

}  // namespace

TEST_F(ValuesCounts, AnnounceThenReadyThenDelete) {
  TUserTask task;
  // A negative count announces the expected total (-10 gives 10); a positive one reports ready
  // values, which here take the total from 10 to 6 and the ready count to 4.
  task.ValuesCount = -10;
  AddTaskValuesCount(1, 2, &task);
  ExpectCounts(task, 10, 0);
  task.ValuesCount = 4;
  AddTaskValuesCount(1, 2, &task);
  ExpectCounts(task, 6, 4);
  DeleteTaskValuesCount(1, 2, &task);
  ExpectCounts(task, 0, 0);
  // The empty query and script nodes went with it: a new task starts a fresh path.
  TUserTask other;
  // A different LabelIndex makes this a separate task node, so the deleted task still reads 0
  // while script 1 holds only the new 1.
  other.Data.LabelIndex = 5;
  other.ValuesCount = -1;
  AddTaskValuesCount(1, 2, &other);
  EXPECT_EQ(GetTaskTotalValuesCount(1, 2, &task), 0);
  EXPECT_EQ(GetScriptTotalValuesCount(1), 1);
}

TEST_F(ValuesCounts, RepeatedAnnouncementReplacesTheTotal) {
  TUserTask task;
  task.ValuesCount = -10;
  AddTaskValuesCount(1, 2, &task);
  // Announcing -10 twice leaves 10, not 20, and a count of 0 changes nothing.
  AddTaskValuesCount(1, 2, &task);
  ExpectCounts(task, 10, 0);
  task.ValuesCount = 0;
  AddTaskValuesCount(1, 2, &task);
  ExpectCounts(task, 10, 0);
}

TEST_F(ValuesCounts, SumsOverSiblingsAndPartialDeletes) {
  TUserTask a, b;
  // KeyKind 1 keeps b apart from a in the same query. Sums: query (1,2) is 3 + 5 = 8, script 1
  // adds query 3's 5 for 13, and script 9's 3 makes 16.
  b.Data.KeyKind = 1;
  a.ValuesCount = -3;
  b.ValuesCount = -5;
  AddTaskValuesCount(1, 2, &a);
  AddTaskValuesCount(1, 2, &b);
  AddTaskValuesCount(1, 3, &b);
  AddTaskValuesCount(9, 2, &a);
  EXPECT_EQ(GetPQLTotalValuesCount(1, 2), 8);
  EXPECT_EQ(GetScriptTotalValuesCount(1), 13);
  EXPECT_EQ(GetAllTotalValuesCount(), 16);

  DeleteTaskValuesCount(1, 2, &a);  // query 2 keeps b
  EXPECT_EQ(GetPQLTotalValuesCount(1, 2), 5);
  DeletePQLValuesCount(1, 3);
  EXPECT_EQ(GetScriptTotalValuesCount(1), 5);
  DeleteScriptValuesCount(9);
  EXPECT_EQ(GetAllTotalValuesCount(), 5);
  EXPECT_EQ(GetScriptTotalValuesCount(9), 0);
}

TEST_F(ValuesCounts, MissingNodesGiveZeroAndDeletesDoNothing) {
  TUserTask task;
  EXPECT_EQ(GetTaskReadyValuesCount(42, 1, &task), 0);
  EXPECT_EQ(GetPQLReadyValuesCount(42, 1), 0);
  task.ValuesCount = -2;
  // A null task is ignored, and deleting under a missing script, query or task leaves the 2 in
  // place.
  AddTaskValuesCount(1, 2, nullptr);
  EXPECT_EQ(GetAllTotalValuesCount(), 0);
  AddTaskValuesCount(1, 2, &task);
  DeleteTaskValuesCount(1, 7, &task);
  DeletePQLValuesCount(5, 2);
  DeleteScriptValuesCount(5);
  DeleteTaskValuesCount(1, 2, nullptr);
  EXPECT_EQ(GetAllTotalValuesCount(), 2);
}

TEST_F(ValuesCounts, ConcurrentUpdatesKeepTheSums) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread works under its own script t, but all share the tree's root. Per task, 2
    // announced minus 1 ready leaves total 1 and ready 1; the even i are deleted, so 100 tasks per
    // thread remain, 400 in all.
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        TUserTask task;
        task.Data.LabelIndex = i;
        task.ValuesCount = -2;
        AddTaskValuesCount(t, 1, &task);
        task.ValuesCount = 1;
        AddTaskValuesCount(t, 1, &task);
        if (i % 2 == 0) DeleteTaskValuesCount(t, 1, &task);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(GetAllTotalValuesCount(), 4 * 100);
  EXPECT_EQ(GetAllReadyValuesCount(), 4 * 100);
}
