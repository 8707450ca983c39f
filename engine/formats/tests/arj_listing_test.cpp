// The ARJ listing: archives made by arj (every method, a multi-volume set), the corpus samples,
// crafted broken headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/formats/tests/fixture_archives.h"
#include "engine/formats/tests/listing_support.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::ListBytes;
using testing::ListFile;
using testing::Listing;
using Bytes = testing::FixtureBytes;

std::string Numbers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
  return text;
}

TEST(ArjListing, EveryMethodOfArj) {
  if (!testing::HaveTool("arj")) GTEST_SKIP() << "arj is not installed";
  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "docs");
  const std::string text = Numbers(3000);
  testing::WriteFile(dir / "a.txt", text);
  testing::WriteFile(dir / "docs/b.txt", text.substr(0, 1892));
  const char* names[] = {"Stored", "Most", "2nd Most", "2nd Fast", "Fastest"};
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE(method);
    const std::string archive = "m" + std::to_string(method) + ".arj";
    ASSERT_EQ(testing::RunShell("arj a -m" + std::to_string(method) + " -y " + archive +
                                    " a.txt docs/b.txt >/dev/null 2>&1",
                                dir.path())
                  .status,
              0);
    Listing l = ListFile(dir / archive);
    EXPECT_EQ(l.type, atArj);
    EXPECT_TRUE(l.errors.empty());
    EXPECT_EQ(l.NamesAndSizes(), (std::vector<std::string>{"a.txt " + std::to_string(text.size()), "docs/b.txt 1892"}));
    ASSERT_EQ(l.entries.size(), 2u);
    EXPECT_EQ(l.entries[0].method_name, names[method]);
    if (method > 0) {
      EXPECT_LT(l.entries[0].packed_size, l.entries[0].unpacked_size);
    }
    EXPECT_FALSE(l.entries[0].date.IsNull());
  }
}

TEST(ArjListing, MultiVolumeSetFromTheFilesBesideIt) {
  if (!testing::HaveTool("arj")) GTEST_SKIP() << "arj is not installed";
  testing::TempDir dir;
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += std::to_string(i * 7919 % 1000003) + ",";
  testing::WriteFile(dir / "big.txt", big);
  testing::WriteFile(dir / "small.txt", "small file\n");
  ASSERT_EQ(testing::RunShell("arj a -m0 -v50k -y set.arj big.txt small.txt >/dev/null 2>&1", dir.path()).status, 0);
  ASSERT_TRUE(std::filesystem::exists(dir / "set.a03"));

  Listing l = ListFile(dir / "set.arj");
  EXPECT_TRUE(l.errors.empty());
  // The spanning entry once, with its parts added up; the walk goes on in the last volume.
  EXPECT_EQ(l.NamesAndSizes(), (std::vector<std::string>{"big.txt " + std::to_string(big.size()), "small.txt 11"}));
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].packed_size, static_cast<int64_t>(big.size()));
  EXPECT_EQ(l.volumes_asked.front(), dir / "set.a01");
  EXPECT_EQ(l.total_unpacked, static_cast<int64_t>(big.size()) + 11);

  // A missing volume is an error naming it, and the entry it would complete is not listed.
  std::filesystem::remove(dir / "set.a02");
  Listing missing = ListFile(dir / "set.arj");
  EXPECT_TRUE(missing.entries.empty());
  EXPECT_EQ(missing.volumes_asked.back(), dir / "set.a02");
  EXPECT_NE(std::find(missing.errors.begin(), missing.errors.end(), kMsgUserCanceled), missing.errors.end());
}

TEST(ArjListing, CorpusSamples) {
  struct Case {
    const char* file;
    std::vector<std::string> names;
  } cases[] = {
      {"arj/cc_bla.arj", {"test1.xml 30", "test2.xml 31"}},
      {"arj/cc_bla.unix.arj", {"test1.xml 30", "test2.xml 31"}},
      {"arj/macpacker_defaultArchive.arj",
       {"folder/NestedArchive.zip 53236", "folder/README.md 437", "hello world.txt 13"}},
      {"arj/patool_t.arj", {"t/t.txt 2"}},
      {"arj/patool_p.arj", {"t/t.txt 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testing::CorpusFile(c.file);
    if (path.empty()) GTEST_SKIP() << "no corpus";
    Listing l = ListFile(path);
    EXPECT_TRUE(l.errors.empty());
    EXPECT_EQ(l.NamesAndSizes(), c.names);
  }
  // An entry name of 2568 characters: the basic header is still inside ARJ's limit.
  if (std::string path = testing::CorpusFile("arj/cc_long-name.arj"); !path.empty()) {
    Listing l = ListFile(path);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name, std::string(2568, 'a'));
  }
  // Unix hosts store Unix time.
  if (std::string path = testing::CorpusFile("arj/cc_bla.unix.arj"); !path.empty()) {
    const TDateTime d = ListFile(path).entries.at(0).date;
    // 2008-10-06 21:50:52 UTC, in Berlin's summer time.
    EXPECT_EQ((std::vector<int>{d.year, d.month, d.day, d.hour, d.minute, d.second}),
              (std::vector<int>{2008, 10, 6, 23, 50, 52}));
  }
  if (std::string path = testing::CorpusFile("arj/patool_p.arj"); !path.empty()) {
    EXPECT_TRUE(ListFile(path).entries.at(0).encrypted);
  }
}

TEST(ArjListing, BrokenHeaders) {
  const Bytes first = testing::Join({testing::ArjMain(), testing::ArjEntry("first.txt", "first data")});
  const Bytes second = testing::ArjEntry("second.txt", "more");
  struct Case {
    const char* what;
    Bytes tail;
    bool warned;
  } cases[] = {
      {"the end header", testing::ArjEnd(), false},
      {"a second entry and the end header", testing::Join({second, testing::ArjEnd()}), false},
      {"a truncated header", Bytes(second.begin(), second.begin() + 20), true},
      {"data past the end", Bytes(second.begin(), second.end() - 1), true},
      {"a basic header above 2600 bytes", testing::Patched(second, 2, {0x40, 0x0A}), true},
      {"a first-header size past the header", testing::Patched(second, 4, {0xF0}), true},
      {"a name without its NUL", testing::Patched(second, 4 + 30 + 10, {'x', 'y'}), true},
      {"no header id", Bytes{'j', 'u', 'n', 'k', 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Listing l = ListBytes(testing::Join({first, c.tail}), "a.arj");
    ASSERT_EQ(l.type, atArj);
    ASSERT_FALSE(l.entries.empty());
    EXPECT_EQ(l.entries[0].name, "first.txt");
    EXPECT_EQ(l.errors, c.warned ? std::vector<int>{kMsgBadFileHeader} : std::vector<int>{});
  }
  // A main header whose CRC does not match is not an ARJ archive; nor are two bytes alike.
  EXPECT_EQ(ListBytes(testing::Patched(first, 10, {0xEE})).type, atNA);
  EXPECT_EQ(ListBytes(Bytes{0x60, 0xEA, 0x40, 0, 'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e', '.', '.', '.'}).type,
            atNA);
}

}  // namespace
}  // namespace orvix
