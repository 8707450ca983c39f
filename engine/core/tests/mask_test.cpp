#include "engine/core/mask.h"

#include <gtest/gtest.h>

namespace orvix {
namespace {

TEST(Mask, MatchTable) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.TXT", "a.txt", true},
      {"*.TXT", "A.Txt", true},
      {"*.txt", "a.txt.bak", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a?c", "abbc", false},
      {"*", "docs/sub/a.txt", true},  // a star crosses folder separators
      {"*", "", true},
      {"*.", "README", true},  // "*." selects names without an extension
      {"*.", "README.TXT", false},
      {"*.", "README.", true},
      {"*.*", "README", false},  // only the selection rule's retry lets "*.*" meet it
      {"a*?b", "ab", true},      // "?" after "*" is dropped
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"*ab", "aab", true},  // needs the star to give back what it took
      {"docs/*.txt", "DOCS/sub/x.TXT", true},
      {"?", "\xC3\xA9", true},  // one code point, two bytes
      {"??", "\xC3\xA9", false},
      {"\xC3\x89T\xC3\x89.*", "\xC3\xA9t\xC3\xA9.doc", true},  // case-blind beyond ASCII: ÉTÉ / été
      {"\xD0\x90*", "\xD0\xB0\xD0\xB1", true},                 // Cyrillic А / аб
      {"a\xFF", "A\xFF", true},                                // invalid UTF-8 still matches itself
      {"a\xFF", "a\xFE", false},
      {"", "", true},
      {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchMask(c.name, c.mask), c.match) << c.mask << " vs " << c.name;
}

TEST(Mask, SelectEntryRules) {
  struct Case {
    std::vector<std::string> file_spec;
    std::vector<std::string> exclude;
    bool recurse;
    const char* name;
    bool selected;
  };
  const Case cases[] = {
      {{"docs/*.txt"}, {}, false, "docs/a.txt", true},
      {{"docs/*.txt"}, {}, false, "docs/sub/a.txt", false},
      {{"docs/*.txt"}, {}, true, "docs/sub/a.txt", true},
      {{"*.txt"}, {}, false, "docs/a.txt", false},  // other folder, not considered
      {{"*.txt"}, {}, true, "docs/a.txt", true},    // file part only
      {{"*.txt"}, {}, true, "docs.txt/a.c", false},
      {{"*.*"}, {}, true, "src/Makefile", true},  // retry with "." on the file part
      {{"*."}, {}, true, "src/Makefile", true},
      {{"*."}, {}, true, "src/a.c", false},
      {{"Makefile"}, {}, true, "MAKEFILE", true},
      {{"make*"}, {}, true, "v1.0/Makefile", true},  // the file part has no ".", the name does
      {{"", "*.c"}, {}, true, "x.c", true},          // blank entries are skipped
      {{"*.*"}, {"*.bak"}, true, "dir/a.bak", false},
      {{"*.*"}, {"*.bak"}, true, "dir/a.c", true},
      {{"*.txt"}, {}, true, "", false},
      {{}, {}, true, "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectEntry(c.name, c.file_spec, c.exclude, c.recurse), c.selected)
        << c.name << " recurse=" << c.recurse << " file_spec=" << (c.file_spec.empty() ? "" : c.file_spec[0]);
  }
}

// The appended "." lives only in the selector's own copy and only for the retry: a name that
// failed earlier must not change what later names select, and the caller's list stays as given.
TEST(Mask, SelectionDoesNotDependOnEarlierNames) {
  std::vector<std::string> file_spec{"RE*"};
  TEntrySelector selector(file_spec, {}, true);
  EXPECT_FALSE(selector.Select("XYZ"));
  EXPECT_TRUE(selector.Select("REPORT.TXT"));
  EXPECT_TRUE(selector.Select("README"));
  EXPECT_EQ(file_spec, std::vector<std::string>{"RE*"});
}

TEST(Mask, SelectEntrySimpleRules) {
  EXPECT_TRUE(SelectEntrySimple("README", {"*.*"}, {}));
  EXPECT_TRUE(SelectEntrySimple("README.", {"*"}, {}));
  EXPECT_TRUE(SelectEntrySimple("a/b/c.txt", {"*.txt"}, {}));
  EXPECT_FALSE(SelectEntrySimple("a/b/c.txt", {"*.txt"}, {"a/*"}));
  EXPECT_FALSE(SelectEntrySimple("c.doc", {"*.txt"}, {}));
}

TEST(Mask, WritersExcludeRule) {
  TExcludeMatcher plain({"*.bak", "core"});
  EXPECT_TRUE(plain.IsExcluded("a.bak"));
  EXPECT_TRUE(plain.IsExcluded("deep/down/A.BAK"));
  EXPECT_TRUE(plain.IsExcluded("src/core"));
  EXPECT_FALSE(plain.IsExcluded("src/core.c"));

  // With a folder, only names below that folder's stored form are excluded.
  TExcludeMatcher rooted({"/home/u/proj/build/*.o"}, [](std::string_view dir) {
    std::string_view base = "/home/u/proj/";
    return std::string(dir.substr(dir.rfind(base, 0) == 0 ? base.size() : 0));
  });
  EXPECT_TRUE(rooted.IsExcluded("build/x.o"));
  EXPECT_TRUE(rooted.IsExcluded("build/deeper/x.o"));
  EXPECT_FALSE(rooted.IsExcluded("src/x.o"));
  EXPECT_FALSE(rooted.IsExcluded("build/x.c"));

  TExcludeMatcher default_form({"/tmp/*.log"});
  EXPECT_TRUE(default_form.IsExcluded("tmp/a.log"));
  EXPECT_FALSE(default_form.IsExcluded("var/a.log"));
}

}  // namespace
}  // namespace orvix
