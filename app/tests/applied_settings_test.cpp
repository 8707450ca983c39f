#include "app/applied_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/shell.h"

namespace orvix::app {
namespace {

using orvix::testing::TempDir;

TEST(AppliedSettings, ListStylesFollowClickModeAndUnderlineChoice) {
  AppSettings s;
  s.FullRowSelect = true;
  s.ShowGridLines = true;
  s.DoubleClickSel = true;
  s.MouseSelection = 3;  // ignored in double-click mode
  TListStyle style = ListStyleFor(s);
  EXPECT_TRUE(style.full_row_select && style.grid_lines && style.column_drag && style.info_tips);
  EXPECT_FALSE(style.single_click || style.hot_tracking);
  EXPECT_EQ(style.underline, TUnderline::kNone);

  s.DoubleClickSel = false;
  const struct {
    int mouse_selection;
    TUnderline underline;
  } cases[] = {{1, TUnderline::kHot}, {2, TUnderline::kNone}, {3, TUnderline::kAll}, {0, TUnderline::kHot}};
  for (const auto& c : cases) {
    s.MouseSelection = c.mouse_selection;
    style = ListStyleFor(s);
    EXPECT_TRUE(style.single_click && style.hot_tracking) << c.mouse_selection;
    EXPECT_EQ(style.underline, c.underline) << c.mouse_selection;
  }
}

TEST(AppliedSettings, ToolbarLookAndFontOverTheListsOwn) {
  AppSettings s;
  s.ButtonText = false;
  s.ToolTips = false;
  s.FlatButtons = false;
  EXPECT_EQ(ToolbarLookFor(s), (TToolbarLook{false, 21, 21, false, false}));
  s.ButtonText = true;
  EXPECT_EQ(ToolbarLookFor(s).button_width, 46);
  EXPECT_EQ(ToolbarLookFor(s).button_height, 36);

  FontDescription base;
  base.name = "DejaVu Sans";
  base.size = 10;
  s.FileListFont = "";
  EXPECT_EQ(AppliedSettingsFor(s, base).font, base);  // nothing stored: the list keeps its font
  s.FileListFont = "255|-13|DejaVu Sans Mono|2|96|12|ynnn";
  const FontDescription f = AppliedSettingsFor(s, base).font;
  EXPECT_EQ(f.color, 255);
  EXPECT_EQ(f.name, "DejaVu Sans Mono");
  EXPECT_EQ(f.pitch, 2);
  EXPECT_EQ(f.size, 12);
  EXPECT_TRUE(f.bold);
  s.MRUList = 42;  // a hand-edited store
  EXPECT_EQ(AppliedSettingsFor(s, base).mru_size, 10);
}

TEST(AppliedSettings, WorkingFolderIsCreatedOneLevelDeepOrFallsBack) {
  TempDir tmp;
  const std::string fallback = "/fallback";
  const std::string existing = tmp / "existing";
  std::filesystem::create_directory(existing);
  EXPECT_EQ(ChooseWorkingFolder(existing + "/", fallback), existing);
  EXPECT_EQ(ChooseWorkingFolder("", fallback), fallback);
  EXPECT_EQ(ChooseWorkingFolder("relative/dir", fallback), fallback);

  const std::string fresh = tmp / "fresh";
  EXPECT_EQ(ChooseWorkingFolder(fresh, fallback), fresh);
  EXPECT_TRUE(std::filesystem::is_directory(fresh));
  // Two missing levels: not created.
  EXPECT_EQ(ChooseWorkingFolder(tmp / "a/b", fallback), fallback);
  EXPECT_FALSE(std::filesystem::exists(tmp / "a"));
  // A file in the way.
  std::ofstream(tmp / "file") << "x";
  EXPECT_EQ(ChooseWorkingFolder(tmp / "file", fallback), fallback);
}

}  // namespace
}  // namespace orvix::app
