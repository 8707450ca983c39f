#include "engine/core/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvix {
namespace {

TEST(DisplayText, EscapesControlCharactersOnly) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},
      {"plain/name.txt", "plain/name.txt"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\nline\r", "tab\\x09here\\x0Aline\\x0D"},
      {"\x1B[31mred", "\\x1B[31mred"},  // a terminal colour sequence is shown, not obeyed
      {"\x1F\x20\x7E\x7F", "\\x1F ~\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 untouched
      {"\xC2\x85 \x80\xFF", "\xC2\x85 \x80\xFF"},  // C1 and stray high bytes are not ours to judge
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeControlChars(c.text), c.shown);
  }
}

}  // namespace
}  // namespace orvix
