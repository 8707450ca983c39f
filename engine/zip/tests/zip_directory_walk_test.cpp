#include "engine/zip/zip_directory_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_builder.h"

namespace orvix::zip {
namespace {

using orvix::testing::Concat;
using orvix::testing::ZipBuilder;

struct Walked {
  std::vector<ZipEntryRecord> entries;
  WalkEnd end;
};

Walked Walk(const std::vector<uint8_t>& bytes, bool central) {
  MemorySource src(bytes);
  ZipLocation z = FindEndOfCentral(src);
  int64_t start = central ? z.result : 0;
  ZipDirectoryWalker walker(src, start, central, z.sfx_prefix_size, EndRecordKind::kPlain);
  Walked w;
  ZipEntryRecord e;
  while (walker.Next(e)) w.entries.push_back(e);
  w.end = walker.End();
  return w;
}

std::vector<uint8_t> ThreeEntries() {
  return ZipBuilder().Add("a.txt", "alpha").Add("dir/b.txt", "beta!").Add("c", "").Build();
}

TEST(ZipDirectoryWalk, CentralAndLocalWalksAgree) {
  for (bool central : {true, false}) {
    Walked w = Walk(ThreeEntries(), central);
    ASSERT_EQ(w.entries.size(), 3u) << central;
    EXPECT_EQ(w.end, WalkEnd::kComplete);
    EXPECT_EQ(w.entries[1].name, "dir/b.txt");
    EXPECT_EQ(w.entries[1].uncompressed_size, 5u);
    EXPECT_EQ(w.entries[0].local_header_position, 0);
    EXPECT_EQ(w.entries[1].local_header_position, 30 + 5 + 5);
    EXPECT_EQ(w.entries[2].from_central, central);
  }
}

TEST(ZipDirectoryWalk, LocalWalkSkipsTheSpanningMarker) {
  std::vector<uint8_t> bytes = Concat({'P', 'K', 7, 8}, ZipBuilder().Add("x", "1").WithoutDirectory().Build());
  MemorySource src(bytes);
  ZipDirectoryWalker walker(src, 0, false, 0, EndRecordKind::kPlain);
  ZipEntryRecord e;
  ASSERT_TRUE(walker.Next(e));
  EXPECT_EQ(e.name, "x");
  EXPECT_EQ(e.header_position, 4);
}

TEST(ZipDirectoryWalk, DamageEndsTheWalkKeepingWhatWasRead) {
  std::vector<uint8_t> zip = ThreeEntries();
  const std::size_t directory = 3 * 30 + 5 + 5 + 9 + 5 + 1;

  // A first header that is not central.
  std::vector<uint8_t> bad_first = zip;
  bad_first[directory] = 'X';
  MemorySource src(bad_first);
  ZipDirectoryWalker walker(src, directory, true, 0, EndRecordKind::kPlain);
  ZipEntryRecord e;
  EXPECT_FALSE(walker.Next(e));
  EXPECT_EQ(walker.End(), WalkEnd::kBadFirstHeader);

  // The second central header's name length runs past the end of the file.
  std::vector<uint8_t> long_name = zip;
  PutLe16(&long_name[directory + 46 + 5 + 28], 0xFFFF);
  MemorySource src2(long_name);
  ZipDirectoryWalker walker2(src2, directory, true, 0, EndRecordKind::kPlain);
  ASSERT_TRUE(walker2.Next(e));
  EXPECT_EQ(e.name, "a.txt");
  EXPECT_FALSE(walker2.Next(e));
  EXPECT_EQ(walker2.End(), WalkEnd::kTruncated);

  // A local header claiming a huge compressed size: that entry is the last one.
  Walked w = Walk([&] {
    std::vector<uint8_t> v = zip;
    PutLe32(&v[18], 0xFFFFFFF0u);
    return v;
  }(), false);
  EXPECT_EQ(w.entries.size(), 1u);
}

TEST(ZipDirectoryWalk, LongEntryCommentsAreCutButSkippedWhole) {
  std::vector<uint8_t> zip = ZipBuilder().Add("a", "1").Add("b", "2").Build();
  // Give the first central entry a 40000-byte comment by splicing it in.
  const std::size_t directory = 2 * (30 + 1 + 1);
  std::vector<uint8_t> out(zip.begin(), zip.begin() + directory + 46 + 1);
  PutLe16(&out[directory + 32], 40000);
  out.insert(out.end(), 40000, 'c');
  out.insert(out.end(), zip.begin() + directory + 46 + 1, zip.end());
  PutLe32(&out[out.size() - 22 + 12], static_cast<uint32_t>(2 * 47 + 40000));

  Walked w = Walk(out, true);
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].comment.size(), kMaxEntryComment);
  EXPECT_EQ(w.entries[1].name, "b");
  EXPECT_TRUE(w.entries[1].comment.empty());
}

TEST(ZipDirectoryWalk, UnicodePathFieldNeedsAMatchingCrc) {
  // version 1, CRC-32 of "caf\x82" (CP437 e-acute), then the UTF-8 name.
  std::string cp437 = "caf\x82";
  std::vector<uint8_t> extra = {0x75, 0x70, 0, 0, 1, 0, 0, 0, 0};
  std::string utf8 = "caf\xC3\xA9";
  extra.insert(extra.end(), utf8.begin(), utf8.end());
  PutLe16(&extra[2], static_cast<uint16_t>(5 + utf8.size()));
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : cp437) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  PutLe32(&extra[5], ~crc);
  EXPECT_EQ(UnicodePathField(extra, cp437), utf8);
  EXPECT_EQ(UnicodePathField(extra, "renamed"), "");
}

}  // namespace
}  // namespace orvix::zip
