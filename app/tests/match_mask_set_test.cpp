#include "app/match_mask_set.h"

#include <gtest/gtest.h>

namespace orvix::app {
namespace {

TEST(MatchMaskSet, StarsQuestionMarksSetsAndEscapes) {
  struct Case {
    const char* text;
    const char* mask;
    bool match;
  } cases[] = {
      {"readme.txt", "*.txt", true},
      {"readme.txt", "*.TXT", true},  // case-insensitive
      {"readme.txt", "*.doc", false},
      {"a", "*", true},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a?c", true},
      {"abbbc", "a*c", true},
      {"abbbd", "a*c", false},
      {"ab", "a*b*", true},
      {"mississippi", "*sip*i", true},
      {"mississippi", "m*iss*iss*q", false},
      {"Bravo.doc", "[a-c]*", true},  // range on folded code points
      {"delta.doc", "[a-c]*", false},
      {"delta.doc", "[^a-c]*", true},
      {"Alpha", "[^a-c]*", false},
      {"x1", "x[0-9]", true},
      {"x10", "x[0-9]", false},  // a set is one character
      {"a", "[]a]", false},      // a set starting with "]" never matches
      {"[", "[[]", false},       // nor one starting with "["
      {"a", "a[", false},        // nor one that is never closed
      {"[draft].txt", "\\[draft]*", true},
      {"d.txt", "\\[draft]*", false},
      {"-", "[a\\-]", true},
      {"\xc3\xa9t\xc3\xa9", "?t?", true},  // "?" is one code point
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchMaskSet(c.text, c.mask), c.match) << c.text << " ~ " << c.mask;
}

TEST(MatchMaskSet, ManyStarsStayLinear) {
  const std::string text(5000, 'a');
  EXPECT_FALSE(MatchMaskSet(text, "*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
}  // namespace orvix::app
