#include "app/window_state.h"

#include <gtest/gtest.h>

#include "app/tests/temp_registry.h"

namespace orvix::app {
namespace {

using Texts = std::vector<std::string>;
class WindowStateTest : public testing::TempRegistryTest {};

TEST_F(WindowStateTest, PlacementRoundTripsAndMissingValuesReadAsNone) {
  EXPECT_FALSE(LoadWindowPlacement(*registry_));
  const TWindowPlacement p{{-40, 30, 1024, 700}, true, false, 260};
  ASSERT_TRUE(SaveWindowPlacement(*registry_, p));
  EXPECT_EQ(LoadWindowPlacement(*registry_), p);

  // A damaged store: a size that is not positive means no placement at all.
  auto key = registry_->OpenKey(platform::HKEY_CURRENT_USER, "\\Software\\Orvix\\Form", false);
  ASSERT_TRUE(key);
  key->WriteInteger("Width", 0);
  EXPECT_FALSE(LoadWindowPlacement(*registry_));
  key->WriteString("Width", "800");
  EXPECT_FALSE(LoadWindowPlacement(*registry_));
}

TEST(WindowPlacement, FitsOnTheScreen) {
  const TRect screen{0, 0, 1920, 1080};
  const struct {
    TRect stored;
    TRect fitted;
  } cases[] = {
      {{100, 100, 800, 600}, {100, 100, 800, 600}},                     // as it was
      {{3000, 2000, 800, 600}, {1120, 480, 800, 600}},                  // a monitor that is gone
      {{-500, -20, 800, 600}, {0, 0, 800, 600}},                        // partly off to the left and top
      {{0, 0, 5000, 4000}, {0, 0, 1920, 1080}},                         // larger than the screen
      {{10, 10, 50, 20}, {10, 10, kMinWindowWidth, kMinWindowHeight}},  // too small to use
      {{INT32_MAX, INT32_MIN, 800, 600}, {1120, 0, 800, 600}},          // edited by hand
  };
  for (const auto& c : cases) {
    TWindowPlacement p;
    p.bounds = c.stored;
    EXPECT_EQ(FitToScreen(p, screen), c.fitted) << c.stored.left << "," << c.stored.top;
  }
  TWindowPlacement maximized;
  maximized.bounds = {300, 300, 800, 600};
  maximized.maximized = true;
  EXPECT_EQ(FitToScreen(maximized, {0, 0, 1280, 1000}), (TRect{0, 0, 1280, 1000}));
}

TEST_F(WindowStateTest, ColumnLayoutRoundTripsAndOrdersTheShownColumns) {
  EXPECT_FALSE(ColumnLayoutExists(*registry_));
  const std::vector<TColumnPlace> saved = {{TColumnId::FileName, 1, 200},
                                           {TColumnId::Date, 0, 130},
                                           {TColumnId::Packed, 3, 80},
                                           {TColumnId::Folder, 2, 40}};
  ASSERT_TRUE(SaveColumnLayout(*registry_, saved));
  EXPECT_TRUE(ColumnLayoutExists(*registry_));
  EXPECT_EQ(LoadColumnLayout(*registry_), saved);  // read back in the columns' own order

  // Folder hidden now, Ratio never saved: the rest keep their saved order, Ratio goes last.
  using C = TColumnId;
  EXPECT_EQ(OrderColumns({C::FileName, C::Date, C::Packed, C::Ratio}, saved),
            (std::vector<C>{C::Date, C::FileName, C::Packed, C::Ratio}));
  EXPECT_EQ(OrderColumns({C::FileName, C::Date}, {}), (std::vector<C>{C::FileName, C::Date}));

  // Widths and positions out of range are dropped, not applied.
  auto key =
      registry_->OpenKey(platform::HKEY_CURRENT_USER, "\\Software\\Orvix\\ArchiveView\\Columns", false);
  ASSERT_TRUE(key);
  key->WriteInteger("Date.Width", 0);
  key->WriteInteger("Packed.Position", 99);
  EXPECT_EQ(LoadColumnLayout(*registry_),
            (std::vector<TColumnPlace>{{TColumnId::FileName, 1, 200}, {TColumnId::Folder, 2, 40}}));
}

TEST_F(WindowStateTest, HistoryKeepsTenNewestFirstWithoutRepeats) {
  std::vector<std::string> items;
  for (int i = 0; i < 12; ++i) PushHistory(items, "m" + std::to_string(i), kFindHistorySize);
  PushHistory(items, "m5", kFindHistorySize);
  PushHistory(items, "", kFindHistorySize);
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], "m5");
  EXPECT_EQ(items[1], "m11");
  EXPECT_EQ(items.back(), "m2");
  ASSERT_TRUE(SaveHistory(*registry_, kFindSection, items, kFindHistorySize));
  EXPECT_EQ(LoadHistory(*registry_, kFindSection, kFindHistorySize), items);

  ASSERT_TRUE(SaveHistory(*registry_, kFindSection, {"*.txt"}, kFindHistorySize));
  EXPECT_EQ(LoadHistory(*registry_, kFindSection, kFindHistorySize), Texts{"*.txt"});  // empty slots skipped
}

}  // namespace
}  // namespace orvix::app
