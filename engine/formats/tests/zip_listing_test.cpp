// The directory reader over ZIP archives: what it reports, selects and totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/directory_reader.h"
#include "engine/core/messages.h"
#include "tests/support/shell.h"
#include "engine/formats/format_list.h"
#include "tests/support/zip_builder.h"

namespace orvix {
namespace {

using testing::TempDir;
using testing::ZipBuilder;

struct Listing {
  std::vector<TEntryInfo> entries;
  std::vector<int> filenums;
  std::vector<int> errors;
  std::vector<std::string> error_details;  // the extended text of each error
  int64_t total_unpacked = -1, total_packed = -1;
  int total_files = -1;
  bool corrupt_asked = false;
  bool ok = false;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

Listing List(const std::string& path, bool show_dirs = false, std::vector<std::string> file_spec = {"*"},
             std::optional<bool> cancel_on_corrupt = std::nullopt) {
  Listing l;
  TZezAV reader(AllFormats());
  reader.OnRead = [&](TComponent&, int64_t, int filenum) {
    l.entries.push_back(reader.Entry());
    l.filenums.push_back(filenum);
  };
  reader.OnTotals = [&](TComponent&, int64_t unpacked, int64_t packed, int, int files) {
    l.total_unpacked = unpacked;
    l.total_packed = packed;
    l.total_files = files;
  };
  reader.OnError = [&](TComponent&, const std::string&, const std::string& extended, const std::string&,
                       int code) {
    l.errors.push_back(code);
    l.error_details.push_back(extended);
  };
  if (cancel_on_corrupt) {
    reader.OnCorruptZipHeader = [&](TComponent&, THeaderTypeState, bool& cancel) {
      l.corrupt_asked = true;
      cancel = *cancel_on_corrupt;
    };
  }
  reader.SetArchiveFile(path);
  reader.SetShowEmptyDirs(show_dirs);
  reader.FileSpec() = file_spec;
  l.ok = reader.Activate();
  return l;
}

std::vector<uint8_t> FilesAndAFolder() {
  return ZipBuilder()
      .Add("a.txt", "alpha")
      .AddWith("docs/", "", 0, 0x10)
      .Add("docs/b.txt", "beta")
      .Add("src/main.c", "int main;")
      .Build();
}

TEST(ZipListing, FolderEntriesOnlyWithShowEmptyDirs) {
  TempDir dir;
  WriteBytes(dir / "a.zip", FilesAndAFolder());

  Listing hidden = List(dir / "a.zip");
  ASSERT_TRUE(hidden.ok);
  EXPECT_EQ(hidden.filenums, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(hidden.total_files, 3);
  EXPECT_EQ(hidden.total_unpacked, 5 + 4 + 9);

  Listing shown = List(dir / "a.zip", true);
  ASSERT_EQ(shown.entries.size(), 4u);
  EXPECT_EQ(shown.entries[1].name, "docs/");
  EXPECT_TRUE(shown.entries[1].is_directory);
  EXPECT_EQ(shown.entries[1].method_name, "");
  EXPECT_EQ(shown.entries[0].method_name, "Stored");
  EXPECT_EQ(shown.total_files, 4);
  EXPECT_EQ(shown.total_unpacked, hidden.total_unpacked);
  EXPECT_TRUE(shown.errors.empty());
}

TEST(ZipListing, EncryptedPackedSizeLosesItsHeader) {
  TempDir dir;
  WriteBytes(dir / "e.zip", ZipBuilder()
                                .AddWith("big", std::string(1000, 'x'), 1, 0)
                                .AddWith("tiny", std::string(8, 'y'), 1, 0)
                                .Build());
  Listing l = List(dir / "e.zip");
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].packed_size, 988);
  EXPECT_TRUE(l.entries[0].encrypted);
  EXPECT_EQ(l.entries[1].packed_size, 8);
}

TEST(ZipListing, RatioRoundsHalvesToEven) {
  const struct {
    int64_t unpacked, packed;
    int ratio;
  } cases[] = {{1000, 995, 0}, {1000, 985, 2}, {1000, 1000, 0}, {0, 0, 0}, {1000, 1200, 0}, {1000, 250, 75}};
  for (const auto& c : cases)
    EXPECT_EQ(Ratio(c.unpacked, c.packed), c.ratio) << c.unpacked << "/" << c.packed;
}

TEST(ZipListing, MasksSelectAcrossFolders) {
  TempDir dir;
  WriteBytes(dir / "a.zip", FilesAndAFolder());
  Listing l = List(dir / "a.zip", false, {"*.c"});
  ASSERT_EQ(l.entries.size(), 1u);
  EXPECT_EQ(l.entries[0].name, "src/main.c");
  EXPECT_EQ(List(dir / "a.zip", false, {"docs/*.txt"}).entries.size(), 1u);
}

TEST(ZipListing, LookupsFireNoApplicationEvents) {
  TempDir dir;
  WriteBytes(dir / "a.zip", FilesAndAFolder());
  TZezAV reader(AllFormats());
  int app_events = 0;
  reader.OnRead = [&](TComponent&, int64_t, int) { ++app_events; };
  reader.OnTotals = [&](TComponent&, int64_t, int64_t, int, int) { ++app_events; };
  reader.OnActivate = [&](TComponent&) { ++app_events; };
  reader.SetArchiveFile(dir / "a.zip");
  reader.FileSpec() = {"*.txt"};

  std::vector<std::string> names;
  EXPECT_TRUE(reader.GetFileList(names));
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "docs/b.txt"}));
  EXPECT_TRUE(reader.FileInArchive("src/main.c"));
  EXPECT_FALSE(reader.FileInArchive("src/other.c"));
  EXPECT_EQ(reader.FileSpec(), (std::vector<std::string>{"*.txt"}));
  EXPECT_EQ(app_events, 0);
}

TEST(ZipListing, MissingArchiveOrHandlerFailsTheRun) {
  TempDir dir;
  Listing missing = List(dir / "none.zip");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.errors, (std::vector<int>{kMsgFileNotFound}));

  WriteBytes(dir / "a.zip", FilesAndAFolder());
  TZezAV reader(AllFormats());
  std::vector<int> errors;
  reader.OnError = [&](TComponent&, const std::string&, const std::string& extended, const std::string&,
                       int code) {
    errors.push_back(code);
    EXPECT_EQ(extended, "OnRead");
  };
  reader.SetArchiveFile(dir / "a.zip");
  EXPECT_FALSE(reader.Activate());
  EXPECT_EQ(errors, (std::vector<int>{kMsgRequiredEventNotAssigned}));
}

TEST(ZipListing, DamagedDirectoryAsksBeforeTheLocalWalk) {
  TempDir dir;
  std::vector<uint8_t> zip = FilesAndAFolder();
  std::size_t directory = 0;
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i)
    if (zip[i] == 'P' && zip[i + 1] == 'K' && zip[i + 2] == 1 && zip[i + 3] == 2) {
      directory = i;
      break;
    }
  zip[directory + 2] = 9;  // the first central signature is gone
  WriteBytes(dir / "d.zip", zip);

  Listing refused = List(dir / "d.zip", false, {"*"}, true);
  EXPECT_TRUE(refused.corrupt_asked);
  EXPECT_TRUE(refused.entries.empty());

  Listing walked = List(dir / "d.zip", false, {"*"}, false);
  EXPECT_EQ(walked.entries.size(), 4u);  // the local walk has no attributes: the folder counts too

  Listing unasked = List(dir / "d.zip");
  EXPECT_EQ(unasked.errors.front(), kMsgRequiredEventNotAssigned);
  EXPECT_EQ(unasked.entries.size(), 4u);
}

TEST(ZipListing, TruncatedDirectoryKeepsWhatWasListed) {
  TempDir dir;
  std::vector<uint8_t> zip = FilesAndAFolder();
  // Cut in the middle of the third central header, end record kept so the directory is found.
  std::vector<uint8_t> end(zip.end() - 22, zip.end());
  std::size_t directory = Le32(&end[16]);
  std::vector<uint8_t> cut(zip.begin(), zip.begin() + static_cast<long>(directory) + 46 + 5 + 46 + 5 + 20);
  PutLe32(&end[12], static_cast<uint32_t>(cut.size() - directory));
  cut.insert(cut.end(), end.begin(), end.end());
  WriteBytes(dir / "t.zip", cut);
  Listing l = List(dir / "t.zip", true);
  EXPECT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.total_files, 2);
}

// A spanned set on disks labelled "PKBACK#": only the last disk holds the directory, so the reader
// asks for it until it is in the drive (the handler here "inserts" it by copying it in place).
TEST(ZipListing, SpannedDisksAskForTheLastDisk) {
  ::setenv("ORVIX_SIMULATED_DRIVES", "1", 1);
  TempDir dir;
  ASSERT_EQ(testing::RunShell("set -e; head -c 150000 /dev/urandom > r.bin; zip -q -s 64k set.zip r.bin;"
                              "mkdir floppy; printf 'label=PKBACK# 001\\n' > floppy/.orvix-drive;"
                              "cp set.z01 floppy/set.zip",
                              dir.path())
                .status,
            0);
  for (bool supply : {false, true}) {
    testing::RunShell("cp set.z01 floppy/set.zip", dir.path());
    TZezAV reader(AllFormats());
    int asked = 0;
    std::vector<std::string> names;
    reader.OnRead = [&](TComponent&, int64_t, int) {
      names.push_back(reader.EntryName() + "@" + reader.EntryVolumeName());
    };
    reader.OnGetZipLastDisk = [&](TComponent&, bool& cancel) {
      ++asked;
      if (supply) testing::RunShell("cp set.zip floppy/set.zip", dir.path());
      cancel = !supply;
    };
    reader.SetArchiveFile(dir / "floppy/set.zip");
    reader.FileSpec() = {"*"};
    ASSERT_EQ(reader.ArcType(), atZipDS);
    EXPECT_TRUE(reader.Activate());
    EXPECT_EQ(asked, 1);
    if (supply) {
      EXPECT_EQ(names, (std::vector<std::string>{"r.bin@PKBACK# 001"}));
    } else {
      EXPECT_TRUE(names.empty());
    }
  }
  ::unsetenv("ORVIX_SIMULATED_DRIVES");
}

}  // namespace
}  // namespace orvix

namespace orvix {
namespace {

// An empty archive is the end record alone, with or without a comment: no entries, no error.
TEST(ZipListing, EmptyArchiveListsNothingWithoutError) {
  TempDir dir;
  for (std::string comment : {"", "a comment"}) {
    std::vector<uint8_t> bytes = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bytes.push_back(static_cast<uint8_t>(comment.size()));
    bytes.push_back(0);
    bytes.insert(bytes.end(), comment.begin(), comment.end());
    const std::string path = dir / "empty.zip";
    WriteBytes(path, bytes);
    Listing l = List(path, false, {"*"}, true);
    EXPECT_TRUE(l.ok);
    EXPECT_TRUE(l.entries.empty());
    EXPECT_TRUE(l.errors.empty()) << comment;
    EXPECT_FALSE(l.corrupt_asked);
    EXPECT_EQ(l.total_files, 0);
  }
}

// Methods the engine does not decode yet are still named as other tools name them, and a
// ZIP AES entry's packed size leaves out the salt, the check value and the MAC.
TEST(ZipListing, NamesMethodsOfOtherToolsAndAesEntries) {
  struct Case {
    const char* file;
    const char* method;
    int64_t packed;
  };
  const Case cases[] = {
      {"test_read_format_zip_winzip_aes128.zip", "AES-128 Deflate", 2669},
      {"test_read_format_zip_winzip_aes256_stored.zip", "AES-256 Stored", 6818},
      {"test_read_format_zip_bzip2.zipx", "BZip2", -1},
      {"test_read_format_zip_zstd.zipx", "Zstd", -1},
  };
  for (const Case& c : cases) {
    Listing l = List(std::string(ORVIX_CORPUS_DIR) + "/zip/" + c.file);
    ASSERT_FALSE(l.entries.empty()) << c.file;
    EXPECT_EQ(l.entries[0].method_name, c.method) << c.file;
    if (c.packed >= 0) {
      EXPECT_EQ(l.entries[0].packed_size, c.packed) << c.file;
    }
  }
}

std::vector<std::string> NamesOf(const Listing& l) {
  std::vector<std::string> names;
  for (const TEntryInfo& e : l.entries) names.push_back(e.name);
  return names;
}

// Sizes near 2^63 in a ZIP64 directory overflowed the signed totals: the listing aborted under
// UBSan and printed a wrapped total otherwise. Totals now stop at the largest value.
TEST(ZipListing, ListingTotalsOverflowSaturates) {
  TempDir dir;
  constexpr uint64_t kLargestSize = uint64_t{1} << 62;  // the largest size an entry may claim
  ZipBuilder zip;
  for (const char* name : {"a", "b", "c"}) zip.AddZip64(name, "x", kLargestSize, 1);
  WriteBytes(dir / "big.zip", zip.Build());
  Listing l = List(dir / "big.zip");
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(l.errors.empty());
  ASSERT_EQ(l.entries.size(), 3u);
  EXPECT_EQ(l.entries[0].unpacked_size, int64_t{1} << 62);
  EXPECT_EQ(l.total_unpacked, INT64_MAX);
  EXPECT_EQ(l.total_packed, 3);
}

// Sizes no real entry has (more than 2^62 bytes, or packed data running past the end of the
// file) mean a damaged directory: the entry is reported as a bad header, by name, instead of
// being listed and totalled. The local-header walk is held to the same rule.
TEST(ZipListing, ListingTotalsOverflowImpossibleSizesAreDamage) {
  struct Case {
    const char* what;
    uint64_t unpacked, packed;
  };
  const Case cases[] = {
      {"unpacked size past 2^62", (uint64_t{1} << 62) + 1, 1},
      {"packed size past 2^62", 1, (uint64_t{1} << 62) + 1},
      {"both sizes near 2^64", UINT64_MAX, UINT64_MAX},
      {"packed data past the end of the file", 1, 4096},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (bool central : {true, false}) {
      ZipBuilder zip;
      zip.Add("good.txt", "fine").AddZip64("bad.bin", "x", c.unpacked, c.packed);
      if (!central) zip.WithoutDirectory();
      WriteBytes(dir / "d.zip", zip.Build());
      Listing l = List(dir / "d.zip", false, {"*"}, false);  // walk the local headers when asked
      const std::string where = std::string(c.what) + (central ? " (directory)" : " (local headers)");
      ASSERT_TRUE(l.ok) << where;
      EXPECT_EQ(l.corrupt_asked, !central) << where;
      EXPECT_EQ(NamesOf(l), (std::vector<std::string>{"good.txt"})) << where;
      EXPECT_EQ(l.total_unpacked, 4) << where;
      EXPECT_EQ(l.total_packed, 4) << where;
      EXPECT_EQ(l.errors, (std::vector<int>{kMsgBadFileHeader})) << where;
      EXPECT_EQ(l.error_details, (std::vector<std::string>{"bad.bin"})) << where;
    }
  }
}

// A damaged first local header under a sound directory makes every entry suspect. The warning
// came once per entry (100,000 lines for 100,000 entries); it now comes once, with a count.
TEST(ZipListing, RepeatedBadFileHeaderIsReportedOnce) {
  TempDir dir;
  for (int count : {1, 3000}) {
    ZipBuilder zip;
    for (int i = 0; i < count; ++i) zip.Add("f" + std::to_string(i), "");
    std::vector<uint8_t> bytes = zip.Build();
    bytes[2] = 9;  // "PK\3\4" of the first local header is gone
    WriteBytes(dir / "many.zip", bytes);
    Listing l = List(dir / "many.zip");
    EXPECT_EQ(l.entries.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(l.errors, (std::vector<int>{kMsgBadFileHeader}));
    EXPECT_EQ(l.error_details, (std::vector<std::string>{count == 1 ? "f0" : "3000 entries"}));
  }
}

}  // namespace
}  // namespace orvix
