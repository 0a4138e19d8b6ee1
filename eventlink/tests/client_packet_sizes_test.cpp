#include "eventlink/client/packet_sizes.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

namespace eventlink {
namespace {

std::vector<uint32_t> Contents(const TPacketSizes& sizes) { return {sizes.begin(), sizes.end()}; }

// Against a deque, through long runs of adding and taking (so that the taken entries are
// dropped many times over, all at once and half at a time), with the announce's cut and
// re-append now and then.
TEST(PacketSizes, KeepsOrderAndCountLikeADequeThroughDropsAndCuts) {
  std::mt19937 random(5);
  TPacketSizes sizes;
  std::deque<uint32_t> model;
  uint32_t next = 1;
  for (int step = 0; step < 200000; ++step) {
    const unsigned choice = random() % 100;
    if (choice < 55) {
      sizes.push_back(next);
      model.push_back(next);
      ++next;
    } else if (choice < 99) {
      if (model.empty()) continue;
      ASSERT_EQ(sizes.front(), model.front()) << step;
      sizes.pop_front();
      model.pop_front();
    } else {
      // Keep the first (if any), put the others back after two new ones.
      const size_t keep = model.empty() ? 0 : 1;
      const std::vector<uint32_t> older(sizes.begin() + keep, sizes.end());
      sizes.resize(keep);
      model.resize(keep);
      for (int k = 0; k < 2; ++k, ++next) {
        sizes.push_back(next);
        model.push_back(next);
      }
      sizes.append(older.data(), older.data() + older.size());
      model.insert(model.end(), older.begin(), older.end());
    }
    ASSERT_EQ(sizes.size(), model.size()) << step;
    ASSERT_EQ(sizes.empty(), model.empty()) << step;
  }
  EXPECT_EQ(Contents(sizes), std::vector<uint32_t>(model.begin(), model.end()));
  sizes.clear();
  EXPECT_TRUE(sizes.empty());
  EXPECT_EQ(sizes.size(), 0u);
}

}  // namespace
}  // namespace eventlink
