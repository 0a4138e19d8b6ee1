/*
 * Checks the app-bar work-area arithmetic on a recording desktop, and the tile split of an area.
 */
#include <gtest/gtest.h>

#include "tempora/app_bar.h"
#include "tempora/tile_layout.h"

namespace {

using platform::WorkAreaRect;

TEST(AppBar, TakesA65PixelStripForA61PixelBarAndGivesItBack) {
  platform::RecordingWorkArea desktop({0, 0, 1280, 770});  // a panel below
  tempora::TAppBarState bar(desktop);
  bar.GiveBack();  // nothing saved yet: the desktop is left alone
  EXPECT_TRUE(desktop.Changes().empty());

  // The bar's left edge is 1280 - 61 = 1219, while the work area ends at 1280 - 65 = 1215, so four
  // pixels stay free of other windows.
  EXPECT_EQ(bar.Apply(), (tempora::TBarGeometry{1219, 0, 61, 770}));
  EXPECT_EQ(desktop.Get(), (WorkAreaRect{0, 0, 1215, 770}));
  EXPECT_TRUE(bar.StripReserved());

  bar.GiveBack();
  EXPECT_EQ(desktop.Get(), (WorkAreaRect{0, 0, 1280, 770}));
  EXPECT_FALSE(bar.StripReserved());
  EXPECT_EQ(bar.Apply(), (tempora::TBarGeometry{1219, 0, 61, 770}));
  // The three recorded changes are the first Apply, the GiveBack and the second Apply; the early
  // GiveBack set nothing.
  EXPECT_EQ(desktop.Changes().size(), 3u);
}

TEST(AppBar, KeepsLeftTopAndBottomOfAnOffsetWorkArea) {
  const WorkAreaRect saved{100, 30, 1900, 1050};
  EXPECT_EQ(tempora::AppBarReducedWorkArea(saved), (WorkAreaRect{100, 30, 1835, 1050}));
  // The bar starts at top 0, not at the saved top of 30, and its height is the saved bottom of
  // 1050.
  EXPECT_EQ(tempora::AppBarWindowGeometry(saved), (tempora::TBarGeometry{1839, 0, 61, 1050}));
}

TEST(TileLayout, SharesTheAreaWithoutGaps) {
  const QRect area(0, 0, 300, 200);
  const auto rows = tempora::TileRects(3, area, tempora::TTileMode::Horizontal);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], QRect(0, 0, 300, 66));
  EXPECT_EQ(rows[2], QRect(0, 132, 300, 68));
  const auto columns = tempora::TileRects(2, area, tempora::TTileMode::Vertical);
  EXPECT_EQ(columns[1], QRect(150, 0, 150, 200));
  EXPECT_TRUE(tempora::TileRects(0, area, tempora::TTileMode::Vertical).empty());
}

}  // namespace
