// SZDD and KWAJ files: recognised, listed as their one file with its name restored, extracted
// and tested through libmspack.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/messages.h"
#include "engine/formats/mscompress/mscompress_format.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/extract_run.h"
#include "tests/support/listing.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::Buffer;
using testing::ContentsOf;
using testing::TempDir;

const TFormatTable& MsCompress() {
  static const TFormatTable table({&mscompress::kMsCompressFormat});
  return table;
}

// SZDD's LZSS with every byte a literal: a control byte of eight 1 bits before each eight bytes.
Buffer Szdd(const std::string& data, char missing) {
  Buffer b;
  testing::Append(b, std::string("SZDD\x88\xF0\x27\x33", 8));
  b.push_back('A');
  b.push_back(static_cast<uint8_t>(missing));
  testing::AppendLe32(b, static_cast<uint32_t>(data.size()));
  for (std::size_t i = 0; i < data.size(); i += 8) {
    b.push_back(0xFF);
    testing::Append(b, data.substr(i, 8));
  }
  return b;
}

// KWAJ, stored, with its length and the file's name and extension in the header.
Buffer Kwaj(const std::string& data, const std::string& name, const std::string& ext) {
  Buffer fields;
  testing::AppendLe32(fields, static_cast<uint32_t>(data.size()));
  testing::Append(fields, name);
  fields.push_back(0);
  testing::Append(fields, ext);
  fields.push_back(0);
  Buffer b;
  testing::Append(b, std::string("KWAJ\x88\xF0\x27\xD1", 8));
  testing::AppendLe16(b, 0);
  testing::AppendLe16(b, static_cast<uint16_t>(14 + fields.size()));
  testing::AppendLe16(b, 0x01 | 0x08 | 0x10);
  testing::Append(b, fields);
  testing::Append(b, data);
  return b;
}

void Write(const std::string& path, const Buffer& b) {
  testing::WriteFile(path, std::string(b.begin(), b.end()));
}

TEST(MsCompress, FilesAreListedAsTheirOneFileWithItsNameRestored) {
  TempDir dir;
  const std::string text = "packed by the DOS compress tool, restored by expand\n";
  Write(dir / "README.TX_", Szdd(text, 'T'));
  Write(dir / "nochar.tx_", Szdd(text, 0));
  Write(dir / "packed.kwj", Kwaj(text, "HELLO", "TXT"));
  struct Case {
    const char* file;
    TArcType type;
    const char* name;
    const char* method;
  } cases[] = {{"README.TX_", atSzdd, "README.TXT", "LZSS"},
               {"nochar.tx_", atSzdd, "nochar.tx", "LZSS"},
               {"packed.kwj", atKwaj, "HELLO.TXT", "None"}};
  for (const Case& c : cases) {
    testing::Listing l = testing::ListWith(MsCompress(), dir / c.file);
    EXPECT_EQ(l.type, c.type) << c.file;
    EXPECT_TRUE(l.errors.empty()) << c.file;
    ASSERT_EQ(l.entries.size(), 1u) << c.file;
    EXPECT_EQ(l.entries[0].name, c.name);
    EXPECT_EQ(l.entries[0].unpacked_size, static_cast<int64_t>(text.size()));
    EXPECT_EQ(l.entries[0].method_name, c.method);

    testing::ExtractResult r = testing::RunExtractor(MsCompress(), dir / c.file, dir / (std::string(c.file) + ".out"));
    EXPECT_TRUE(r.reports.empty()) << c.file << ": " << r.Codes();
    EXPECT_EQ(ContentsOf(dir / (std::string(c.file) + ".out")), (std::map<std::string, std::string>{{c.name, text}}));
    EXPECT_EQ(testing::RunExtractor(MsCompress(), dir / c.file, "").done, 1) << c.file;
  }
}

TEST(MsCompress, ATruncatedFileFailsAndLeavesNothing) {
  TempDir dir;
  Buffer b = Szdd(std::string(4000, 'x'), 'T');
  b.resize(b.size() / 2);
  Write(dir / "CUT.TX_", b);
  testing::ExtractResult r = testing::RunExtractor(MsCompress(), dir / "CUT.TX_", dir / "out");
  EXPECT_EQ(r.failed, 1) << r.Codes();
  EXPECT_EQ(r.done, 0);
  EXPECT_TRUE(ContentsOf(dir / "out").empty());
}

}  // namespace
}  // namespace orvix
