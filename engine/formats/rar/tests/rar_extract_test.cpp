// Extracting RAR 4 and RAR 5 archives through libarchive: the corpus samples against unar,
// volume sets, self-extractors, encrypted entries and headers, and our own CRC check of stored
// data, which libarchive does not check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/formats/rar/rar_format.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/extract_run.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::ContentsOf;
using testing::RunExtractor;
using testing::RunShell;
using testing::TempDir;

const TFormatTable& Rar() {
  static const TFormatTable table({&rar::kRarFormat});
  return table;
}

std::string Corpus(const std::string& name) {
  return std::string(ORVIX_CORPUS_DIR) + "/rar/" + name;
}

bool HaveTool(const std::string& tool) {
  return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

// Only the files, without folders: unar makes folders for links it does not follow.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& [name, bytes] : ContentsOf(root))
    if (name.back() != '/' && !std::filesystem::is_symlink(root / name)) files[name] = bytes;
  return files;
}

std::map<std::string, std::size_t> Sizes(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::size_t> sizes;
  for (const auto& [name, bytes] : files) sizes[name] = bytes.size();
  return sizes;
}

TEST(RarExtract, CorpusSamplesMatchUnar) {
  if (!HaveTool("unar")) GTEST_SKIP() << "unar is not installed";
  for (const char* file : {
           "patool_t.rar",
           "rartest_testfile.rar3.rar",
           "rartest_testfile.rar3.solid.rar",
           "rartest_testfile.rar3.rr.rar",
           "rartest_testfile.rar3.av.rar",
           "rartest_testfile.rar3.locked.rar",
           "rartest_testfile.rar3.dos_sfx.exe",
           "rartest_testfile.rar3.wincon.sfx.exe",
           "rartest_testfile.rar5.rar",
           "rartest_testfile.rar5.solid.rar",
           "rartest_testfile.rar5.locked.rar",
           "sflock_rar_plain.rar",
           "test_read_format_rar.rar",
           "test_read_format_rar_sfx.exe",
           "test_read_format_rar_compress_best.rar",
           "test_read_format_rar5_blake2.rar",
           "test_read_format_rar5_stored.rar",
           "test_read_format_rar5_multiple_files_solid.rar",
           "test_read_format_rar5_multiarchive.part01.rar",
           "test_rar_multivolume_multiple_files.part1.rar",
           "test_rar_multivolume_single_file.part1.rar",
           "test_rar_multivolume_uncompressed_files.part01.rar",
       }) {
    TempDir dir;
    ASSERT_EQ(RunShell("unar -q -D -o peer '" + Corpus(file) + "' >/dev/null 2>&1", dir.path()).status, 0) << file;
    testing::ExtractResult r = RunExtractor(Rar(), Corpus(file), dir / "ours");
    EXPECT_TRUE(r.reports.empty()) << file << ": " << r.Codes();
    EXPECT_EQ(r.failed, 0) << file;
    EXPECT_GT(r.done, 0) << file;
    const auto ours = FilesOf(dir.path() / "ours");
    const auto peer = FilesOf(dir.path() / "peer");
    EXPECT_EQ(Sizes(ours), Sizes(peer)) << file;
    EXPECT_TRUE(ours == peer) << file << ": the bytes differ";
    testing::ExtractResult t = RunExtractor(Rar(), Corpus(file), "");
    EXPECT_EQ(t.failed, 0) << file << ": " << t.Codes();
    EXPECT_EQ(t.done, r.done) << file;
  }
}

// Samples unar does not read (RAR 5 self-extractors, a recovery record) hold the same file as
// the plain archive.
TEST(RarExtract, SamplesUnarCannotReadHoldThePlainArchivesFile) {
  TempDir dir;
  ASSERT_TRUE(RunExtractor(Rar(), Corpus("rartest_testfile.rar5.rar"), dir / "plain").reports.empty());
  const auto plain = FilesOf(dir.path() / "plain");
  ASSERT_EQ(plain.count("testfile.txt"), 1u);
  for (const char* file :
       {"rartest_testfile.rar5.linux_sfx.bin", "rartest_testfile.rar5.wincon.sfx.exe", "rartest_testfile.rar5.rr.rar"}) {
    testing::ExtractResult r = RunExtractor(Rar(), Corpus(file), dir / file);
    EXPECT_TRUE(r.reports.empty()) << file << ": " << r.Codes();
    const auto got = FilesOf(dir.path() / file);
    ASSERT_EQ(got.count("testfile.txt"), 1u) << file;
    EXPECT_EQ(got.at("testfile.txt"), plain.at("testfile.txt")) << file;
  }

  testing::ExtractResult r5 = RunExtractor(Rar(), Corpus("test_read_format_rar5_sfx.exe"), dir / "sfx5");
  EXPECT_TRUE(r5.reports.empty()) << r5.Codes();
  EXPECT_EQ(FilesOf(dir.path() / "sfx5"), (std::map<std::string, std::string>{{"test.txt.txt", "123"}}));
}

TEST(RarExtract, AVolumeSetIsReadAcrossItsVolumesAndStopsWhereOneIsRefused) {
  TempDir dir;
  const std::string first = Corpus("test_read_format_rar5_multiarchive.part01.rar");
  testing::ExtractResult all = RunExtractor(Rar(), first, dir / "all");
  EXPECT_EQ(all.volumes_asked.size(), 7u);
  const auto files = FilesOf(dir.path() / "all");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("home/antek/temp/build/unrar5/libarchive/bin/bsdtar_test").size(), 365672u);

  // A solid set unar does not read: every file with its recorded size and a passing CRC.
  testing::ExtractResult solid =
      RunExtractor(Rar(), Corpus("test_read_format_rar5_multiarchive_solid.part01.rar"), dir / "solid");
  EXPECT_TRUE(solid.reports.empty()) << solid.Codes();
  EXPECT_EQ(solid.done, 9);
  const auto solid_files = FilesOf(dir.path() / "solid");
  ASSERT_EQ(solid_files.size(), 9u);
  EXPECT_EQ(solid_files.at("cebula.txt").size(), 814u);
  EXPECT_EQ(solid_files.at("elf-Linux-ARMv7-ls").size(), 90808u);

  // Volumes numbered "part0001", "part0002", ...: the files of the last ones.
  testing::ExtractResult padded =
      RunExtractor(Rar(), Corpus("test_read_format_rar_multivolume.part0001.rar"), dir / "padded",
                   [](TUnBase& x) { x.FileSpec() = {"testdir/*"}; });
  EXPECT_TRUE(padded.reports.empty()) << padded.Codes();
  EXPECT_EQ(Sizes(FilesOf(dir.path() / "padded")),
            (std::map<std::string, std::size_t>{{"testdir/LibarchiveAddingTest.html", 20111}, {"testdir/test.txt", 20}}));

  // Refusing the third volume: the file that goes on there is not extracted, and not in part.
  testing::ExtractResult cut = RunExtractor(Rar(), first, dir / "cut", [](TUnBase& x) {
    x.OnNextVolume = [](TComponent&, std::string& name, const std::string&, bool, bool& cancel) {
      cancel = name.find("part03") != std::string::npos;
    };
  });
  EXPECT_EQ(cut.done, 0) << cut.Codes();
  EXPECT_TRUE(FilesOf(dir.path() / "cut").empty());
}

TEST(RarExtract, EncryptedEntriesAreReportedNotGarbled) {
  struct Case {
    const char* file;
    std::map<std::string, std::string> extracted;
    int encrypted;
  } cases[] = {
      {"test_read_format_rar5_encrypted.rar",
       {{"a.txt", "This is from a.txt"}, {"c.txt", "This is from c.txt"}},
       2},
      {"patool_p.rar", {}, 1},
      {"test_read_format_rar4_encrypted.rar", {}, -1},
      {"test_read_format_rar5_solid_encrypted.rar", {}, -1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    bool asked = false;
    testing::ExtractResult r = RunExtractor(Rar(), Corpus(c.file), dir / "out", [&](TUnBase& x) {
      x.OnGetPassword = [&](TComponent&, const std::string&, std::string&, bool&) { asked = true; };
    });
    EXPECT_FALSE(asked) << c.file;
    EXPECT_TRUE(r.Reported(kMsgUnsupportedMethod)) << c.file << ": " << r.Codes();
    if (c.encrypted >= 0) {
      int unsupported = 0;
      for (const auto& report : r.reports) unsupported += report.code == kMsgUnsupportedMethod;
      EXPECT_EQ(unsupported, c.encrypted) << c.file;
      auto files = FilesOf(dir.path() / "out");
      for (auto& [name, bytes] : files)
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
      EXPECT_EQ(files, c.extracted) << c.file;
    }
  }
}

TEST(RarExtract, EncryptedHeadersStopTheRunWithOneReport) {
  for (const char* file : {"test_read_format_rar4_encrypted_filenames.rar", "test_read_format_rar5_encrypted_filenames.rar",
                           "test_read_format_rar_encryption_header.rar"}) {
    TempDir dir;
    testing::ExtractResult r = RunExtractor(Rar(), Corpus(file), dir / "out");
    EXPECT_TRUE(r.Reported(kMsgPasswordProtected)) << file << ": " << r.Codes();
    EXPECT_EQ(r.done, 0) << file;
    EXPECT_TRUE(ContentsOf(dir.path() / "out").empty()) << file;
  }
}

// libarchive hands stored data over unchecked: our CRC check is what catches a damaged byte.
TEST(RarExtract, DamagedStoredDataFailsOurCrcCheck) {
  const std::vector<testing::FixtureEntry> entries{{.name = "good.txt", .data = "fine bytes", .attributes = 0100644},
                                                   {.name = "bad.txt", .data = "damaged bytes", .attributes = 0100644}};
  for (bool rar5 : {false, true}) {
    TempDir dir;
    testing::Buffer b = rar5 ? testing::Rar5Archive(entries) : testing::Rar4Archive(entries);
    const std::string data = "damaged bytes";
    auto at = std::search(b.begin(), b.end(), data.begin(), data.end());
    ASSERT_NE(at, b.end());
    *at = 'D';
    testing::WriteFile(dir / "a.rar", std::string(b.begin(), b.end()));
    testing::ExtractResult r = RunExtractor(Rar(), dir / "a.rar", dir / "out");
    EXPECT_EQ(r.done, 1) << rar5 << ": " << r.Codes();
    EXPECT_EQ(r.failed, 1) << rar5;
    EXPECT_EQ(r.ends, (std::vector<std::pair<std::string, bool>>{{dir / "out/good.txt", true}, {dir / "out/bad.txt", false}}))
        << rar5;
    EXPECT_EQ(FilesOf(dir.path() / "out"), (std::map<std::string, std::string>{{"good.txt", "fine bytes"}})) << rar5;
  }
}

TEST(RarExtract, DamagedCorpusSamplesEndWithoutACrash) {
  for (const char* file : {"test_read_format_rar_invalid1.rar", "test_read_format_rar5_bad_tables.rar",
                           "test_read_format_rar5_truncated_huff.rar", "test_read_format_rar_ppmd_use_after_free.rar",
                           "test_read_format_rar5_unpacked_size_exceeds_declared.rar",
                           "test_read_format_rar5_dirdata.rar", "test_read_format_rar_overflow.rar"}) {
    TempDir dir;
    testing::ExtractResult r = RunExtractor(Rar(), Corpus(file), "");
    EXPECT_FALSE(r.reports.empty() && r.failed == 0 && r.done == 0) << file;
  }
}

}  // namespace
}  // namespace orvix
