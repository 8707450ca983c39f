// The "FileListFont" text form.
#include "app/font_text.h"

#include <charconv>
#include <optional>
#include <vector>

namespace orvix::app {
namespace {

std::optional<int32_t> ParseInt(std::string_view text) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

void ApplyInt(const std::vector<std::string_view>& fields, size_t index, int32_t& target) {
  if (index < fields.size())
    if (auto value = ParseInt(fields[index])) target = *value;
}

}  // namespace

std::string SaveFontText(const FontDescription& font) {
  const auto yn = [](bool on) { return on ? 'y' : 'n'; };
  std::string text = std::to_string(font.color) + "|" + std::to_string(font.height) + "|" + font.name + "|" +
                     std::to_string(font.pitch) + "|" + std::to_string(font.pixels_per_inch) + "|" +
                     std::to_string(font.size) + "|";
  text += yn(font.bold);
  text += yn(font.italic);
  text += yn(font.underline);
  text += yn(font.strike_out);
  return text;
}

void LoadFontText(std::string_view text, FontDescription& font) {
  if (text.empty()) return;
  while (!text.empty() && text.front() == '|') text.remove_prefix(1);
  std::vector<std::string_view> fields;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('|', start);
    if (end == std::string_view::npos) end = text.size();
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ApplyInt(fields, 0, font.color);
  ApplyInt(fields, 1, font.height);
  if (fields.size() > 2 && !fields[2].empty()) font.name = std::string(fields[2]);
  ApplyInt(fields, 3, font.pitch);
  ApplyInt(fields, 4, font.pixels_per_inch);
  ApplyInt(fields, 5, font.size);
  const std::string_view style = fields.size() > 6 ? fields[6] : std::string_view();
  const auto letter = [&](size_t i) { return i < style.size() && style[i] == 'y'; };
  font.bold = letter(0);
  font.italic = letter(1);
  font.underline = letter(2);
  font.strike_out = letter(3);
}

}  // namespace orvix::app
