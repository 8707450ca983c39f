/*
 * Tests PeStringResources and ReadPeString against images from the PE builder, real
 * self-extractors from a shared corpus, and damaged copies. A MemoryReader stands in for a file:
 * Open takes a read function and a size, and later String(id) calls read through that function
 * again. The bytes therefore have to outlive the returned object. The cases cover PE32 and PE32+,
 * the choice among several languages for one block, inputs that are no image, and caps on how much
 * a damaged image can make the reader ask for.
 */
#include "platform/pe_resources.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/tests/pe_image_builder.h"

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;
using testing::BuildPeImage;
using testing::OffsetTable;
using testing::StringTable;

// Reads from a byte string; with a chunk limit it returns at most that many bytes per call,
// and it counts what was asked for.
struct MemoryReader {
  const std::string* bytes;
  // The largest number of bytes handed out per call, to imitate short reads; SIZE_MAX means no
  // limit.
  size_t chunk = SIZE_MAX;
  // Counters for the sum of all requested sizes and the largest single request; either may be null
  // to skip counting.
  size_t* total = nullptr;
  size_t* largest = nullptr;

  // The request is counted before the bounds check, so failed reads count too. An offset equal to
  // the size reads 0 bytes. For example, 10 bytes at offset 8 with size 8 and chunk 3 give min(8,
  // 2, 3) = 2.
  int64_t operator()(int64_t offset, void* buffer, size_t size) const {
    if (total) *total += size;
    if (largest) *largest = std::max(*largest, size);
    if (offset < 0 || static_cast<size_t>(offset) > bytes->size()) return -1;
    size_t n = std::min({size, bytes->size() - static_cast<size_t>(offset), chunk});
    std::memcpy(buffer, bytes->data() + offset, n);
    return static_cast<int64_t>(n);
  }
};

// The default chunk serves every request whole.
std::optional<PeStringResources> OpenBytes(const std::string& bytes, size_t chunk = SIZE_MAX) {
  return PeStringResources::Open(MemoryReader{&bytes, chunk}, static_cast<int64_t>(bytes.size()));
}

// Following the builder's block_id rule, block b holds ids (b-1)*16 to (b-1)*16+15; only the first
// slot is set, and the other 15 stay empty strings.
StringTable Block(uint32_t block_id, uint16_t language, const std::u16string& first) {
  StringTable t{block_id, language, {}};
  t.strings[0] = first;
  return t;
}

TEST(PeResources, ReadsStringsFromPe32AndPe32Plus) {
  for (bool pe32plus : {false, true}) {
    // OffsetTable is block 1, ids 0 to 15; Block(3, ...) covers ids 32 to 47.
    std::vector<StringTable> tables = {OffsetTable(), Block(3, 0, u"thirty-two")};
    tables[1].strings[15] = u"forty-seven \u00e9\U0001F600";
    std::string image = BuildPeImage(tables, pe32plus).bytes;
    // Once whole, once through a reader that hands out three bytes per call.
    for (size_t chunk : {SIZE_MAX, size_t{3}}) {
      auto pe = OpenBytes(image, chunk);
      ASSERT_TRUE(pe) << pe32plus;
      EXPECT_TRUE(pe->HasResources());
      // Id 1 is slot 1 of block 1, "7616"; id 5 is slot 5, "99999".
      EXPECT_EQ(pe->String(1), u"7616");
      EXPECT_EQ(pe->String(5), u"99999");
      EXPECT_EQ(pe->String(0), u"");  // present and empty
      // Slot 15 of block 1 is never assigned, so it is an empty string that is present, not
      // nullopt.
      EXPECT_EQ(pe->String(15), u"");
      EXPECT_EQ(pe->String(32), u"thirty-two");
      // Slot 15 of block 3 is id 47; its last character lies outside the 16-bit range and is
      // stored as a surrogate pair.
      EXPECT_EQ(pe->String(47), u"forty-seven \u00e9\U0001F600");
      EXPECT_EQ(pe->String(16), std::nullopt);  // block 2 does not exist
      EXPECT_EQ(pe->String(0xFFFFFFFF), std::nullopt);
    }
  }
}

TEST(PeResources, PrefersNeutralThenUsEnglishThenTheFirstLanguage) {
  struct Case {
    std::vector<uint16_t> languages;
    uint16_t chosen;
  } cases[] = {
      {{0x407, 0x409, 0}, 0},
      {{0x407, 0x409}, 0x409},
      {{0x407, 0x40C}, 0x407},
      {{0x40C}, 0x40C},
  };
  // Neutral language 0 wins over all others, then 0x409, and otherwise the first table listed.
  // Each table's text is one letter from language % 26: 0 gives 'A', 0x407 gives 'R', 0x409 gives
  // 'T' and 0x40C gives 'W', so the text shows which table was read.
  for (const Case& c : cases) {
    std::vector<StringTable> tables;
    for (uint16_t language : c.languages)
      tables.push_back(Block(1, language, std::u16string(1, u'A' + language % 26)));
    std::string image = BuildPeImage(tables, false).bytes;
    auto pe = OpenBytes(image);
    ASSERT_TRUE(pe);
    EXPECT_EQ(pe->String(0), std::u16string(1, u'A' + c.chosen % 26)) << c.chosen;
  }
}

TEST(PeResources, TellsImagesWithoutStringsFromNonImages) {
  // The reader keeps reading through its function, so the bytes must outlive it.
  std::string bare_image = BuildPeImage({}, false, /*with_resources=*/false).bytes;
  // With no resource directory, Open still succeeds but HasResources is false and every lookup is
  // nullopt.
  auto bare = OpenBytes(bare_image);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->HasResources());
  EXPECT_EQ(bare->String(1), std::nullopt);
  // This PE32+ image has a resource tree, holding the named type and the empty icon type, but no
  // string blocks.
  std::string no_strings_image = BuildPeImage({}, true).bytes;
  auto no_strings = OpenBytes(no_strings_image);
  ASSERT_TRUE(no_strings);
  EXPECT_EQ(no_strings->String(1), std::nullopt);

  std::string image = BuildPeImage({OffsetTable()}, false).bytes;
  std::string unknown_magic = image;
  // 0x40 + 24 is the optional header's magic: the header offset 0x40, then the 4-byte signature
  // and the 20-byte file header; 0x07 is neither 0x10B nor 0x20B.
  unknown_magic[0x40 + 24] = 0x07;
  std::string no_pe = image;
  // 0x41 is the 'E' of the "PE\0\0" signature.
  no_pe[0x41] = 'X';
  const std::string not_images[] = {"",
                                    "MZ",
                                    std::string(64, 'M'),
                                    "\x7F"
                                    "ELF" +
                                        std::string(200, '\0'),
                                    no_pe,
                                    unknown_magic};
  for (const std::string& bytes : not_images) EXPECT_FALSE(OpenBytes(bytes)) << bytes.size();
  // A null read function is refused as well.
  EXPECT_FALSE(PeStringResources::Open(nullptr, 1000));
}

TEST(PeResources, ReadsAnExecutableFile) {
  std::string pattern = (fs::temp_directory_path() / "orvix-pe-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::string path = pattern + "/stub.exe";
  // 0x409 is the only language present, so it is chosen.
  std::ofstream(path, std::ios::binary) << BuildPeImage({OffsetTable(0x409)}, true).bytes;
  File file = File::OpenRead(path);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(ReadPeString(file, 1), u"7616");
  EXPECT_EQ(ReadPeString(file, 99), std::nullopt);
  // A File that was never opened gives nullopt rather than an error.
  EXPECT_EQ(ReadPeString(File(), 1), std::nullopt);
  fs::remove_all(pattern);
}

// Self-extractors made by other programs, from the shared corpus.
TEST(PeResources, ReadsRealSelfExtractors) {
  struct Case {
    const char* path;
    uint32_t id;
    std::optional<std::u16string> text;
  } cases[] = {
      {"lha/lhasa/explzh_723/declha_sfx_ansi.exe", 1, u"Cannot create a file."},
      {"rar/test_read_format_rar5_sfx.exe", 100, u"Select destination folder"},
      {"rar/rartest_testfile.rar3.wincon.sfx.exe", 3002, u"_Yes_No"},
      {"rar/rartest_testfile.rar3.dos_sfx.exe", 1, std::nullopt},  // a DOS program, no PE header
  };
  for (const Case& c : cases) {
    std::string path = std::string(ORVIX_CORPUS_DIR) + "/" + c.path;
    // GTEST_SKIP returns from the test, so one missing corpus file skips all later cases too.
    if (!fs::exists(path)) GTEST_SKIP() << "corpus not present: " << path;
    File file = File::OpenRead(path);
    ASSERT_TRUE(file.IsOpen()) << path;
    EXPECT_EQ(ReadPeString(file, c.id), c.text) << path;
  }
}

// Damaged images: every prefix and many single-byte changes must give an answer or nullopt,
// never a read outside the file; ASan and UBSan watch the parser while this runs.
TEST(PeResources, SurvivesTruncationAndCorruption) {
  std::string image = BuildPeImage({OffsetTable(), Block(2, 0x409, u"x")}, false).bytes;
  // Opens the image, queries ids 0 to 40 (blocks 1 to 3) and returns the bytes requested; no
  // single request may exceed 64 KiB.
  auto read_all = [](const std::string& bytes) {
    size_t total = 0, largest = 0;
    auto pe = PeStringResources::Open(MemoryReader{&bytes, SIZE_MAX, &total, &largest},
                                      static_cast<int64_t>(bytes.size()));
    if (pe)
      for (uint32_t id = 0; id <= 40; ++id) pe->String(id);
    EXPECT_LE(largest, 64u * 1024);
    return total;
  };
  for (size_t length = 0; length < image.size(); ++length) {
    std::string prefix = image.substr(0, length);
    read_all(prefix);
    auto pe = OpenBytes(prefix);
    // 0x400 + 16 is the resource section's file offset plus the 16-byte root directory header; a
    // shorter prefix has no complete root.
    if (pe && length < 0x400 + 16) {
      EXPECT_EQ(pe->String(1), std::nullopt) << length;  // the tree is cut off
    }
  }
  // A linear congruential generator with a fixed seed damages the same bytes on each run; each
  // round changes 1 to 4 bytes, as set by round % 4.
  uint32_t seed = 12345;
  for (int round = 0; round < 4000; ++round) {
    std::string damaged = image;
    for (int flips = 0; flips < 1 + round % 4; ++flips) {
      seed = seed * 1103515245 + 12345;
      // Bits 8 and up are used for the position because the lowest bits of this generator repeat
      // after short periods.
      size_t at = (seed >> 8) % damaged.size();
      seed = seed * 1103515245 + 12345;
      damaged[at] = static_cast<char>(seed >> 16);
    }
    read_all(damaged);
  }
}

TEST(PeResources, HostileFieldsStayBounded) {
  testing::PeImage built = BuildPeImage({OffsetTable()}, false);
  auto patch32 = [](std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  auto patch16 = [](std::string& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
  };

  std::string cycle = built.bytes;  // RT_STRING leads back to the root directory
  // The high bit marks a subdirectory, and offset 0 is the root itself, so the RT_STRING entry
  // loops back to where the walk started.
  patch32(cycle, built.string_type_entry + 4, 0x80000000u);
  std::string counts = built.bytes;  // the root claims 65535 + 65535 entries
  // Offsets 12 and 14 of a directory header hold its named and id entry counts, per the
  // DirectoryHeader layout.
  patch16(counts, built.resource_offset + 12, 0xFFFF);
  patch16(counts, built.resource_offset + 14, 0xFFFF);
  std::string far_header = built.bytes;
  // 0x3C holds the PE header's file offset; this value points far past the end of the file.
  patch32(far_header, 0x3C, 0xFFFFFFF0u);
  std::string many_sections = built.bytes;
  // 0x40 + 6 is the section count in the file header, after the 4-byte signature and the 2-byte
  // machine field.
  patch16(many_sections, 0x40 + 6, 0xFFFF);
  std::string huge_data = built.bytes;  // the string block claims 4 GiB
  // Offset 4 of a data entry is its size field.
  patch32(huge_data, built.data_entries.at(0) + 4, 0xFFFFFFFFu);

  for (const std::string* bytes : {&cycle, &counts, &far_header, &many_sections, &huge_data}) {
    size_t total = 0, largest = 0;
    auto pe = PeStringResources::Open(MemoryReader{bytes, SIZE_MAX, &total, &largest},
                                      static_cast<int64_t>(bytes->size()));
    if (pe)
      for (uint32_t id = 0; id < 20; ++id) pe->String(id);
    // However the fields lie, the total requested stays within 512 KiB and each request within 64
    // KiB.
    EXPECT_LE(total, 512u * 1024);
    EXPECT_LE(largest, 64u * 1024);
  }
  EXPECT_EQ(OpenBytes(cycle)->String(1), std::nullopt);
  // A header past the end makes Open fail, while the cycle and the section count still open but
  // find no string.
  EXPECT_FALSE(OpenBytes(far_header));
  EXPECT_EQ(OpenBytes(many_sections)->String(1), std::nullopt);
  // Read as far as the cap, the block would run past its section: damaged, not half-read.
  EXPECT_EQ(OpenBytes(huge_data)->String(1), std::nullopt);
}

// The fuzz seeds in fuzz/seeds/pe are made by this generator. ORVIX_WRITE_PE_SEEDS=1 rewrites
// them; otherwise the committed files must match what it makes.
TEST(PeResources, FuzzSeedsMatchTheGenerator) {
  testing::PeImage cyclic = BuildPeImage({OffsetTable()}, false);
  // The same cyclic entry as in the test above, written byte by byte in little-endian order:
  // 0x80000000 with offset 0.
  for (int i = 0; i < 4; ++i) cyclic.bytes[cyclic.string_type_entry + 4 + i] = i == 3 ? '\x80' : '\0';
  const std::pair<const char*, std::string> seeds[] = {
      {"pe32_offsets.exe", BuildPeImage({OffsetTable()}, false).bytes},
      {"pe32plus_languages.exe",
       BuildPeImage({Block(1, 0x407, u"de"), Block(1, 0x409, u"en"), Block(3, 0, u"x")}, true).bytes},
      {"pe32_cyclic_tree.exe", cyclic.bytes},
  };
  fs::path dir = fs::path(ORVIX_SOURCE_DIR) / "fuzz/seeds/pe";
  // Any value of the variable, not only 1, turns writing on.
  bool write = std::getenv("ORVIX_WRITE_PE_SEEDS") != nullptr;
  for (const auto& [name, bytes] : seeds) {
    if (write) {
      fs::create_directories(dir);
      std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // The files are read back even after writing them, so a missing or short seed file shows up as
    // a mismatch.
    std::ifstream in(dir / name, std::ios::binary);
    std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(committed, bytes) << name;
  }
}

}  // namespace
}  // namespace orvix::platform
