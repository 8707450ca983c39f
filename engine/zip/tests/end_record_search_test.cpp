#include "engine/zip/end_record_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_builder.h"

namespace orvix::zip {
namespace {

using orvix::testing::Bytes;
using orvix::testing::Concat;
using orvix::testing::ZipBuilder;

ZipLocation Find(const std::vector<uint8_t>& bytes) {
  MemorySource src(bytes);
  return FindEndOfCentral(src);
}

constexpr int64_t kTwoEntryDirectory = 30 + 5 + 3 + 30 + 5 + 3;  // where the directory starts

std::vector<uint8_t> TwoEntries() {
  return ZipBuilder().Add("a.txt", "abc").Add("b.txt", "def").Build();
}

TEST(EndRecordSearch, FindsDirectoryAndFirstLocalHeader) {
  ZipLocation z = Find(TwoEntries());
  EXPECT_EQ(z.result, kTwoEntryDirectory);
  EXPECT_EQ(z.state, THeaderTypeState(htLocal | htCentral | htEnding));
  EXPECT_EQ(z.sfx_prefix_size, 0);
  ASSERT_TRUE(z.end_record && z.first_central && z.first_local);
  EXPECT_EQ(z.end_record->entries_total, 2u);
  EXPECT_EQ(z.first_central->name_length, 5);
  EXPECT_EQ(z.first_local->compressed_size, 3u);
}

TEST(EndRecordSearch, UnadjustedPrefixIsMeasured) {
  ZipLocation z = Find(Concat(std::vector<uint8_t>(20000, 'x'), TwoEntries()));
  EXPECT_EQ(z.sfx_prefix_size, 20000);
  EXPECT_EQ(z.result, 20000 + kTwoEntryDirectory);
  EXPECT_TRUE(z.state.Contains(htLocal));
}

TEST(EndRecordSearch, LongArchiveCommentsAreSearched) {
  // A comment of 40000 bytes (and of the maximum 65535) puts the end record far from the end.
  for (std::size_t length : {std::size_t{40000}, std::size_t{65535}}) {
    ZipLocation z = Find(ZipBuilder().Add("a.txt", "abc").Comment(std::string(length, 'c')).Build());
    EXPECT_TRUE(z.state.Contains(htCentral)) << length;
    EXPECT_EQ(z.result, 30 + 5 + 3) << length;
  }
}

TEST(EndRecordSearch, CommentThatContainsAnEndSignatureIsNotTaken) {
  // A stray "PK\5\6" inside the comment is found first from the end; it leads nowhere, so the
  // search goes on to the real record.
  std::string fake(22, '\0');
  fake[0] = 'P', fake[1] = 'K', fake[2] = 5, fake[3] = 6;
  fake[10] = 3;  // three entries, nowhere
  ZipLocation z = Find(ZipBuilder().Add("a.txt", "abc").Comment("note " + fake + " end").Build());
  EXPECT_TRUE(z.state.Contains(htCentral));
  EXPECT_EQ(z.end_record->entries_total, 1u);
}

TEST(EndRecordSearch, EmptyArchiveWithAPrefixByte) {
  std::vector<uint8_t> bytes = Concat({'!'}, ZipBuilder().Build());
  ASSERT_EQ(bytes.size(), 23u);
  ZipLocation z = Find(bytes);
  EXPECT_TRUE(z.state.Contains(htEnding));
  EXPECT_EQ(z.end_record->entries_total, 0u);
  EXPECT_EQ(z.result, 1);
}

TEST(EndRecordSearch, DamagedDirectoryFallsBackToLocalHeaders) {
  std::vector<uint8_t> zip = TwoEntries();
  zip[kTwoEntryDirectory] = 'X';  // the first central signature
  ZipLocation z = Find(zip);
  EXPECT_EQ(z.state, THeaderTypeState(htLocal));
  EXPECT_EQ(z.result, 0);
  ASSERT_TRUE(z.end_record);

  std::vector<uint8_t> no_zip(5000, 'q');
  EXPECT_EQ(Find(no_zip).result, 0);
  EXPECT_TRUE(Find(no_zip).state.Empty());
}

TEST(EndRecordSearch, HostileEndRecordsStayInsideTheFile) {
  struct Case {
    const char* what;
    uint32_t directory_size;
    uint32_t directory_offset;
  } cases[] = {
      {"offset past the end", 92, 0xFFFFFF00u},
      {"size larger than the file", 0xFFFFFFF0u, 0},
      {"directory pointing at the end record itself", 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> zip = TwoEntries();
    std::size_t end = zip.size() - 22;
    PutLe32(&zip[end + 12], c.directory_size);
    PutLe32(&zip[end + 16], c.directory_offset == 0 ? static_cast<uint32_t>(end) : c.directory_offset);
    ZipLocation z = Find(zip);
    EXPECT_FALSE(z.state.Contains(htCentral)) << c.what;
    EXPECT_EQ(z.result, 0) << c.what;  // the first local header, found by the scan
  }
}

TEST(EndRecordSearch, Zip64EndRecordSuppliesTheRealFields) {
  // A plain end record with saturated fields, preceded by a ZIP64 end record and its locator.
  std::vector<uint8_t> zip = TwoEntries();
  std::vector<uint8_t> plain_end(zip.end() - 22, zip.end());
  zip.erase(zip.end() - 22, zip.end());
  const uint64_t directory_offset = kTwoEntryDirectory;
  const uint64_t directory_size = zip.size() - directory_offset;
  const uint64_t zip64_pos = zip.size();
  std::vector<uint8_t> rec(56 + 20, 0);
  PutLe32(&rec[0], kZip64EndSig);
  PutLe64(&rec[4], 44);
  PutLe64(&rec[24], 2);
  PutLe64(&rec[32], 2);
  PutLe64(&rec[40], directory_size);
  PutLe64(&rec[48], directory_offset);
  PutLe32(&rec[56], kZip64LocatorSig);
  PutLe64(&rec[56 + 8], zip64_pos);
  PutLe32(&rec[56 + 16], 1);
  PutLe16(&plain_end[8], 0xFFFF);
  PutLe16(&plain_end[10], 0xFFFF);
  PutLe32(&plain_end[12], 0xFFFFFFFF);
  PutLe32(&plain_end[16], 0xFFFFFFFF);
  zip = Concat(Concat(zip, rec), plain_end);

  ZipLocation z = Find(zip);
  ASSERT_TRUE(z.end_record);
  EXPECT_EQ(z.end_record->kind, EndRecordKind::kZip64);
  EXPECT_EQ(z.end_record->entries_total, 2u);
  EXPECT_EQ(z.result, static_cast<int64_t>(directory_offset));
  EXPECT_TRUE(z.state.Contains(htLocal));
}

TEST(ExtraField, LargeSizeAndZip64Blocks) {
  // id 0x0064 (6 bytes), an unknown block, then a ZIP64 block with the uncompressed size only.
  std::vector<uint8_t> extra = {0x64, 0x00, 6, 0, 1, 0, 2, 0, 3, 0,  //
                                0x55, 0x54, 1, 0, 9,                 //
                                0x01, 0x00, 8, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  ExtraFields f = ParseExtraField(extra, true, 0xFFFFFFFFu, 100, 100, 0);
  EXPECT_TRUE(f.large.present);
  EXPECT_EQ(f.large.compressed_high, 1);
  EXPECT_EQ(f.large.uncompressed_high, 2);
  EXPECT_EQ(f.large.offset_high, 3);
  EXPECT_EQ(f.zip64.uncompressed_size, uint64_t{1} << 32);
  EXPECT_FALSE(f.zip64.compressed_size);

  // A block claiming more than is left ends the parse; a short 0x0064 block is ignored.
  std::vector<uint8_t> bad = {0x64, 0x00, 2, 0, 1, 0, 0x01, 0x00, 200, 0, 1, 2};
  ExtraFields g = ParseExtraField(bad, false, 0xFFFFFFFFu, 0, 0, 0);
  EXPECT_FALSE(g.large.present);
  EXPECT_FALSE(g.zip64.uncompressed_size);
}

}  // namespace
}  // namespace orvix::zip
