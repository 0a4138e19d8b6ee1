/*
 * Exercises the event filter store TFilterStorage and the data filter store TDataFilterStorage. An
 * event filter has five keys, where -1 is a wildcard, plus a group, a callback and user data. A
 * match returns wildcard entries newest first, then exact entries newest first. MatchOrder reads
 * every match both through the BeginEvMatch/NextEvMatch enumeration and through the
 * CollectEvMatches snapshot, and the two orders must agree. Other tests cover refusing duplicate
 * keys and group, deletion by entry, by group or of everything, snapshot stability during changes,
 * and the sorted exact index.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "eventlink/filters/data_filter_storage.h"
#include "eventlink/filters/ev_filters.h"

namespace eventlink {
namespace {

// Entries are told apart by their user data; the callback pointer only needs to be distinct.
void CallbackA() {}
void CallbackB() {}

// Returns the user data in enumeration order and fails the test if the collected snapshot lists
// them in any other order.
std::vector<uintptr_t> MatchOrder(TFilterStorage& store, const EvKeys& keys) {
  std::vector<uintptr_t> order;
  store.BeginEvMatch(keys);
  while (store.NextEvMatch()) order.push_back(store.CurrentMatch().UserData);
  std::vector<uintptr_t> collected;
  for (const auto& entry : store.CollectEvMatches(keys)) collected.push_back(entry.UserData);
  EXPECT_EQ(collected, order);
  return order;
}

TEST(EvFilters, WildcardsNewestFirstThenExactNewestFirst) {
  TFilterStorage store;
  EXPECT_TRUE(store.AddEvFilter({1, -1, -1, -1, -1}, 1, CallbackA, 1));
  EXPECT_TRUE(store.AddEvFilter({1, 2, 3, 4, 5}, 1, CallbackA, 2));
  EXPECT_TRUE(store.AddEvFilter({-1, 2, -1, -1, -1}, 1, CallbackA, 3));
  EXPECT_TRUE(store.AddEvFilter({1, 2, 3, 4, 5}, 2, CallbackA, 4));
  EXPECT_TRUE(store.AddEvFilter({-1, -1, -1, -1, -1}, 5, CallbackA, 5));
  EXPECT_TRUE(store.AddEvFilter({1, 2, 3, 4, 6}, 1, CallbackA, 6));
  EXPECT_TRUE(store.AddEvFilter({9, -1, -1, -1, -1}, 1, CallbackA, 7));

  // Keys 1..5 match the wildcard entries 5 (all -1), 3 and 1, newest first, and then the exact
  // entries 4 and 2. Entry 6 differs in the last key and entry 7 in the first.
  EXPECT_EQ(MatchOrder(store, {1, 2, 3, 4, 5}), (std::vector<uintptr_t>{5, 3, 1, 4, 2}));
  EXPECT_EQ(MatchOrder(store, {1, 2, 3, 4, 6}), (std::vector<uintptr_t>{5, 3, 1, 6}));
  EXPECT_EQ(MatchOrder(store, {0, 0, 0, 0, 0}), (std::vector<uintptr_t>{5}));
  EXPECT_EQ(MatchOrder(store, {9, 0, 0, 0, 0}), (std::vector<uintptr_t>{7, 5}));
}

TEST(EvFilters, DuplicateKeepsTheFirstEntryAndDeletionTakesTheFirstMatch) {
  TFilterStorage store;
  EXPECT_TRUE(store.AddEvFilter({1, 2, 3, 4, 5}, 1, CallbackA, 10));
  // The same keys and group as entry 10 are refused even with another callback. A different group,
  // as in entry 12, is accepted.
  EXPECT_FALSE(store.AddEvFilter({1, 2, 3, 4, 5}, 1, CallbackB, 11));
  EXPECT_TRUE(store.AddEvFilter({1, 2, 3, 4, 5}, 2, CallbackB, 12));
  EXPECT_TRUE(store.AddEvFilter({1, -1, 3, 4, 5}, 1, CallbackA, 13));
  EXPECT_FALSE(store.AddEvFilter({1, -1, 3, 4, 5}, 1, CallbackB, 14));
  ASSERT_EQ(store.EvFilterCount(), 3u);
  // Indexing lists the wildcard store before the exact one, each oldest first, so 10 sits at index
  // 1 ahead of 12.
  EXPECT_EQ(store.EvFilterAt(0).UserData, 13u);  // wildcard store first
  EXPECT_EQ(store.EvFilterAt(1).Callback, &CallbackA);
  EXPECT_EQ(store.EvFilterAt(1).UserData, 10u);

  store.DelEvFilter({1, 2, 3, 4, 5}, 3);  // no such entry
  EXPECT_EQ(store.EvFilterCount(), 3u);
  // Removes entry 10, the exact entry in group 1.
  store.DelEvFilter({1, 2, 3, 4, 5}, 1);
  EXPECT_EQ(MatchOrder(store, {1, 2, 3, 4, 5}), (std::vector<uintptr_t>{13, 12}));
  store.DelEvFilter({1, -1, 3, 4, 5}, 1);
  EXPECT_EQ(MatchOrder(store, {1, 2, 3, 4, 5}), (std::vector<uintptr_t>{12}));
}

TEST(EvFilters, DeletingAGroupLeavesTheOthersInOrder) {
  TFilterStorage store;
  uintptr_t data = 0;
  // Each pass adds an exact entry with data 1..6 and a wildcard entry with 100 more. Group 7 takes
  // data 1, 3, 5 and 101, 103, 105, so only the even ones survive its deletion.
  for (int group : {7, 1, 7, 2, 7, 3}) {
    store.AddEvFilter({1, 2, 3, 4, 5}, group, CallbackA, ++data);
    store.AddEvFilter({1, -1, 3, 4, 5}, group, CallbackA, 100 + data);
  }
  store.DelEvGroup(7);
  EXPECT_EQ(MatchOrder(store, {1, 2, 3, 4, 5}), (std::vector<uintptr_t>{106, 104, 102, 6, 4, 2}));
  std::vector<int32_t> groups;
  for (size_t i = 0; i < store.EvFilterCount(); ++i) groups.push_back(store.EvFilterAt(i).Group);
  // Wildcard entries come first, then exact ones, each still in insertion order after the removal.
  EXPECT_EQ(groups, (std::vector<int32_t>{1, 2, 3, 1, 2, 3}));
  store.ClearEvFilters();
  EXPECT_EQ(store.EvFilterCount(), 0u);
  EXPECT_TRUE(MatchOrder(store, {1, 2, 3, 4, 5}).empty());
}

TEST(EvFilters, SnapshotIsUntouchedByChangesDuringDispatch) {
  TFilterStorage store;
  store.AddEvFilter({1, 2, 3, 4, 5}, 1, CallbackA, 1);
  store.AddEvFilter({1, 2, 3, 4, 5}, 2, CallbackA, 2);
  store.AddEvFilter({-1, 2, 3, 4, 5}, 3, CallbackA, 3);
  // The snapshot holds 3 (the wildcard entry), then 2 and 1, newest first.
  const auto matches = store.CollectEvMatches({1, 2, 3, 4, 5});
  const uint64_t revision = store.Revision();
  // What a callback might do in the middle of a dispatch.
  store.AddEvFilter({1, 2, 3, 4, 5}, 9, CallbackA, 9);
  store.DelEvGroup(1);
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].UserData, 3u);
  EXPECT_EQ(matches[1].UserData, 2u);
  EXPECT_EQ(matches[2].UserData, 1u);
  EXPECT_NE(store.Revision(), revision);
  // Serials still identify entries after the changes: entry 2 is still subscribed, while entry 1
  // went with group 1.
  EXPECT_TRUE(store.IsSubscribed(matches[1].Serial));
  EXPECT_FALSE(store.IsSubscribed(matches[2].Serial));
}

// The collected matches come from lookup tables rebuilt after each change; they must follow the
// enumeration through any sequence of subscribing and unsubscribing.
TEST(EvFilters, CollectedMatchesFollowTheEnumerationThroughAnyChanges) {
  std::mt19937 random(3);
  // Each key is -1 about a third of the time and otherwise 0..2. This makes filters collide often,
  // so duplicates and shared matches are common.
  auto key = [&] { return random() % 3 == 0 ? -1 : static_cast<int32_t>(random() % 3); };
  auto keys = [&] { return EvKeys{key(), key(), key(), key(), key()}; };
  TFilterStorage store;
  uintptr_t data = 0;
  for (int step = 0; step < 3000; ++step) {
    const auto group = static_cast<int32_t>(random() % 4);
    switch (random() % 10) {
      case 0: store.DelEvFilter(keys(), group); break;
      case 1: store.DelEvGroup(group); break;
      case 2:
        // Clearing only on every 500th step lets the store grow, which the final count check needs
        // to stay above ten.
        if (step % 500 == 0) store.ClearEvFilters();
        break;
      default: store.AddEvFilter(keys(), group, CallbackA, ++data); break;
    }
    for (int event = 0; event < 3; ++event) MatchOrder(store, keys());
  }
  EXPECT_GT(store.EvFilterCount(), 10u);
}

TEST(SortedArray, ExactIndexStaysSortedAndRenumberedAfterRemoval) {
  TFilterStorage store;
  // Keys k and groups k*10 plus the count so far. Records 0..4 are key/group 5/50, 3/31, 9/92,
  // 3/33 and 1/14, and the index is sorted by the fifth key.
  for (int k : {5, 3, 9, 3, 1}) store.AddEvFilter({k, 0, 0, 0, k}, k * 10 + int(store.EvFilterCount()), CallbackA, 0);
  const TEvExactFilter& exact = store.ExactFilter();
  auto keyAt = [&](size_t slot) { return exact.Records()[exact.IndexAt(slot)].Keys[4]; };
  ASSERT_EQ(exact.IndexCount(), 5u);
  for (size_t slot = 1; slot < 5; ++slot) EXPECT_LE(keyAt(slot - 1), keyAt(slot));
  EXPECT_EQ(exact.IndexAt(1), 3);  // the newer 3 sits before the older one
  // Group 50 is record 0, so removing it must renumber the remaining index entries into 0..3.
  store.DelEvFilter({5, 0, 0, 0, 5}, 50);
  ASSERT_EQ(exact.IndexCount(), 4u);
  for (size_t slot = 0; slot < 4; ++slot) EXPECT_LT(exact.IndexAt(slot), 4);
  EXPECT_EQ(MatchOrder(store, {3, 0, 0, 0, 3}).size(), 2u);
  EXPECT_EQ(MatchOrder(store, {9, 0, 0, 0, 9}).size(), 1u);
}

TEST(DataFilters, MatchOnAllFourKeysNewestFirst) {
  TDataFilterStorage store;
  EXPECT_TRUE(store.AddDataFilter(10, 20, 30, 40, 1, CallbackA, 1));
  EXPECT_TRUE(store.AddDataFilter(10, 20, 30, 41, 1, CallbackA, 2));
  EXPECT_TRUE(store.AddDataFilter(10, 20, 30, 40, 2, CallbackA, 3));
  EXPECT_FALSE(store.AddDataFilter(10, 20, 30, 40, 1, CallbackB, 4));
  // Keys 20 and 30 are swapped here, so this filter must not match the record below.
  EXPECT_TRUE(store.AddDataFilter(10, 30, 20, 40, 1, CallbackA, 5));

  TDataRecord record;
  record.Key1 = 10;
  record.Key2 = 20;
  record.Key3 = 30;
  record.Key4 = 40;
  auto order = [&] {
    std::vector<uintptr_t> r;
    for (const auto& e : store.CollectDataMatches(record)) r.push_back(e.UserData);
    return r;
  };
  // Filters 1 and 3 match all four keys and come newest first. Filter 2 differs in the fourth key,
  // and filter 5 in the order of keys.
  EXPECT_EQ(order(), (std::vector<uintptr_t>{3, 1}));
  store.DelDataFilter(10, 20, 30, 40, 2);
  EXPECT_EQ(order(), (std::vector<uintptr_t>{1}));
  store.DelDataGroup(1);
  EXPECT_TRUE(order().empty());
  EXPECT_EQ(store.DataFilterCount(), 0u);
  store.AddDataFilter(10, 20, 30, 40, 1, CallbackA, 6);
  store.ClearDataFilters();
  EXPECT_TRUE(order().empty());
}

}  // namespace
}  // namespace eventlink
