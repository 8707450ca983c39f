// Listing GZIP and compress files: one entry each, named by the stored name or the file's own.
#include <gtest/gtest.h>

#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_format.h"
#include "tests/support/listing.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;

const TFormatTable& GZip() {
  static const TFormatTable table({&gzip::kGZipFormat});
  return table;
}

TEST(GZipListing, FilesMadeByGzipPigzAndCompress) {
  TempDir dir;
  ASSERT_EQ(RunShell("seq 1 20000 > numbers.txt && gzip -c numbers.txt > named.gz && "
                     "gzip -n -c numbers.txt > report.txt.gz && gzip -n -c -1 numbers.txt > data.tgz && "
                     "compress -c numbers.txt > numbers.txt.Z && "
                     "(gzip -c numbers.txt; gzip -c numbers.txt) > two.gz && "
                     "(! command -v pigz > /dev/null || pigz -c -b 128 -i numbers.txt > pigz.gz)",
                     dir.path())
                .status,
            0);
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(dir / "numbers.txt"));
  struct Case {
    const char* file;
    const char* name;
    bool size_known;
    const char* method;
  } cases[] = {
      {"named.gz", "numbers.txt", true, "Deflate"},     // the stored name
      {"report.txt.gz", "report.txt", true, "Deflate"},  // no stored name: the file's, less ".gz"
      {"data.tgz", "data.tar", true, "Deflate"},  // the name the extractor gives it
      {"numbers.txt.Z", "numbers.txt", false, "LzwMAGIC"},
      {"two.gz", "numbers.txt", false, "Deflate"},  // two members: the trailer gives only the last
  };
  for (const Case& c : cases) {
    testing::Listing l = testing::ListWith(GZip(), dir / c.file);
    EXPECT_EQ(l.type, atGZip) << c.file;
    EXPECT_TRUE(l.errors.empty()) << c.file;
    ASSERT_EQ(l.entries.size(), 1u) << c.file;
    const TEntryInfo& e = l.entries[0];
    EXPECT_EQ(e.name, c.name) << c.file;
    EXPECT_EQ(e.unpacked_size_unknown, !c.size_known) << c.file;
    EXPECT_EQ(e.unpacked_size, c.size_known ? size : 0) << c.file;
    EXPECT_EQ(e.method_name, c.method) << c.file;
    EXPECT_GT(e.packed_size, 0) << c.file;
    EXPECT_LT(e.packed_size, size) << c.file;
    EXPECT_EQ(l.total_files, 1) << c.file;
  }
  // pigz writes one member (with -i, in independent blocks): its size is known.
  if (std::filesystem::exists(dir / "pigz.gz")) {
    testing::Listing l = testing::ListWith(GZip(), dir / "pigz.gz");
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].unpacked_size, size);
  }
}

TEST(GZipListing, SizesAreThoseOfTheTrailerAndTheFile) {
  TempDir dir;
  // 10 bytes of header, 2 of data (an empty stored block would do, the walk does not decode
  // it for sizes), 8 of trailer claiming 0 bytes: the size as stored, not raised.
  const std::string bytes("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
  testing::WriteFile(dir / "empty.gz", bytes);
  testing::Listing l = testing::ListWith(GZip(), dir / "empty.gz");
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].unpacked_size, 0);
  EXPECT_EQ(l.entries[0].packed_size, 2);
  // A name field without its end: a damaged header, nothing listed.
  testing::WriteFile(dir / "cut.gz", std::string("\x1F\x8B\x08\x08\x00\x00\x00\x00\x00\x03", 10) +
                                         std::string(30, 'n'));
  l = testing::ListWith(GZip(), dir / "cut.gz");
  EXPECT_TRUE(l.entries.empty());
  EXPECT_EQ(l.Count(kMsgBadFileHeader), 1);
}

TEST(GZipListing, TheMagicAloneIsNoArchive) {
  TempDir dir;
  testing::WriteFile(dir / "a", std::string("\x1F\x8B\x63\xFF", 4) + std::string(100, 'x'));
  testing::WriteFile(dir / "b", std::string("\x1F\x9D\x07", 3) + std::string(100, 'x'));
  EXPECT_EQ(testing::ListWith(GZip(), dir / "a").type, atNA);
  EXPECT_EQ(testing::ListWith(GZip(), dir / "b").type, atNA);
}

}  // namespace
}  // namespace orvix
