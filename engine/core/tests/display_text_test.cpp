#include "engine/core/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvix {
namespace {

// The reverse of the escaping, as README.md tells scripts to do it: "\\" is a backslash, "\xNN"
// the byte NN, "\uNNNN" the code point U+NNNN in UTF-8 (only U+0080..U+FFFF occur).
std::string Unescape(const std::string& shown) {
  auto hex = [&](std::size_t at, std::size_t digits) {
    return std::stoul(shown.substr(at, digits), nullptr, 16);
  };
  std::string out;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != '\\') {
      out += shown[i];
    } else if (shown[i + 1] == '\\') {
      out += '\\';
      i += 1;
    } else if (shown[i + 1] == 'x') {
      out += static_cast<char>(hex(i + 2, 2));
      i += 3;
    } else {  // 'u'
      const unsigned long cp = hex(i + 2, 4);
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
      } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
      i += 5;
    }
  }
  return out;
}

// A name with a literal backslash-x-0-9 once printed the same as one with a real TAB, and C1
// controls and bidirectional overrides passed through: "evil\u202Etxt.exe" shows as
// "evilexe.txt" in a terminal or the window.
TEST(DisplayText, PorcelainNamesAreUnambiguous) {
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
      {"a\\x09b", "a\\\\x09b"},  // the literal text, not the TAB above
      {"dos\\path\\", "dos\\\\path\\\\"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // other UTF-8 untouched
      // C1 controls, U+0080..U+009F, and the neighbours that are not controls.
      {"\xC2\x80|\xC2\x85|\xC2\x9B|\xC2\x9F", "\\u0080|\\u0085|\\u009B|\\u009F"},
      {"\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},
      // Bidirectional embeddings, overrides and isolates; the code points around them are not.
      {"evil\xE2\x80\xAEtxt.exe", "evil\\u202Etxt.exe"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "\\u2066\\u2067\\u2068\\u2069"},
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      // Bytes that are no UTF-8 (a stray continuation byte, a cut sequence) stay as they are.
      {"\x85 \x80\xFF \xC2", "\x85 \x80\xFF \xC2"},
      {"\xE2\x80", "\xE2\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapeControlChars(c.text), c.shown);
    EXPECT_EQ(Unescape(c.shown), c.text);
  }
}

}  // namespace
}  // namespace orvix
