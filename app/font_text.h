// The list font as one line of text, the form kept in the "FileListFont" setting:
//   colour|height|name|pitch|pixels per inch|size|BIUS
// each number decimal, BIUS four letters "y" or "n" for bold, italic, underline, strike-out.
// Example: "0|-11|DejaVu Sans|0|96|8|ynnn".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvix::app {

struct FontDescription {
  int32_t color = 0;   // 0x00BBGGRR
  int32_t height = 0;  // negative: character height in pixels
  std::string name;
  int32_t pitch = 0;  // 0 default, 1 variable, 2 fixed
  int32_t pixels_per_inch = 96;
  int32_t size = 0;  // points; when reading, this is the size that counts, not height
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;

  bool operator==(const FontDescription&) const = default;
};

std::string SaveFontText(const FontDescription& font);

// Applies the fields of text to font in the order colour, height, name, pitch, pixels per
// inch, size; a field that is missing or not a number leaves that attribute as it was. The
// style is cleared and each style whose letter is "y" set. An empty text changes nothing.
void LoadFontText(std::string_view text, FontDescription& font);

}  // namespace orvix::app
