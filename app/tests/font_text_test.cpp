/*
 * Checks that a FontDescription survives a round trip through SaveFontText and LoadFontText, and
 * that loading a short or damaged text changes only the fields it could read.
 */
#include "app/font_text.h"

#include <gtest/gtest.h>

namespace orvix::app {
namespace {

TEST(FontText, SavesAndRestoresEveryFieldAndStyle) {
  FontDescription font;
  font.color = 0x00ff8000;
  font.height = -16;
  font.name = "DejaVu Sans Mono";
  font.pitch = 2;
  font.pixels_per_inch = 120;
  font.size = 12;
  font.bold = font.italic = font.underline = font.strike_out = true;
  const std::string text = SaveFontText(font);
  // Fields are joined by '|' in the order color, height, name, pitch, pixels per inch, size, then
  // one y or n per style, with bold first; the color is written in decimal.
  EXPECT_EQ(text, "16744448|-16|DejaVu Sans Mono|2|120|12|yyyy");
  FontDescription restored;
  LoadFontText(text, restored);
  EXPECT_EQ(restored, font);
}

TEST(FontText, ReadsWhatItCanAndLeavesTheRest) {
  FontDescription base;
  base.name = "Base";
  base.size = 9;
  base.bold = true;
  const struct {
    const char* text;
    const char* name;
    int size;
    bool bold, italic;
  } cases[] = {
      {"", "Base", 9, true, false},                          // empty: unchanged
      {"||0|-11|Sans|0|96|8|nyny", "Sans", 8, false, true},  // leading separators skipped
      {"0|-11|Sans|0|96|x|y", "Sans", 9, true, false},       // a bad size leaves the size
      {"0|-11", "Base", 9, false, false},                    // short: style cleared
      {"0|-11||0|96|8|ynnn", "Base", 8, true, false},        // empty name leaves the name
  };
  for (const auto& c : cases) {
    // Each case starts from the same base, so a field the text could not supply must still hold
    // the base's value: name Base, size 9, bold on.
    FontDescription font = base;
    LoadFontText(c.text, font);
    EXPECT_EQ(font.name, c.name) << c.text;
    EXPECT_EQ(font.size, c.size) << c.text;
    EXPECT_EQ(font.bold, c.bold) << c.text;
    EXPECT_EQ(font.italic, c.italic) << c.text;
  }
}

}  // namespace
}  // namespace orvix::app
