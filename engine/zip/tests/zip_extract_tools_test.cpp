// Archives made by real tools extract byte-exact, with their dates and (where the tool stores
// them) their Unix modes; the corpus ZIPs extract or report per entry without a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "tests/support/shell.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using namespace orvix::zip::testing;  // NOLINT

// 2021-06-15 12:34:56 UTC: an even second, so DOS date-times keep it exactly.
constexpr int64_t kMtime = 1623760496;

struct SourceFile {
  const char* name;
  const char* make;  // shell command that writes it
  unsigned mode;
};

constexpr SourceFile kFiles[] = {
    {"text.txt", "seq 1 20000 > text.txt", 0644},
    {"random.bin", "head -c 300000 /dev/urandom > random.bin", 0600},
    {"run.sh", "printf '#!/bin/sh\\necho hi\\n' > run.sh", 0755},
    {"read-only.txt", "echo frozen > read-only.txt", 0444},
    {"empty", ": > empty", 0644},
    {"sub/deep/n.txt", "mkdir -p sub/deep && seq 5 > sub/deep/n.txt", 0640},
};

void MakeSource(const fs::path& src) {
  fs::create_directories(src);
  for (const SourceFile& f : kFiles) {
    ASSERT_EQ(RunShell(f.make, src).status, 0) << f.make;
    fs::permissions(src / f.name, static_cast<fs::perms>(f.mode));
    ASSERT_EQ(RunShell("touch -d @" + std::to_string(kMtime) + " '" + std::string(f.name) + "'", src).status, 0);
  }
}

bool HaveTool(const std::string& tool) {
  return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0;
}

struct ToolCase {
  const char* what;
  const char* tool;
  const char* command;  // run in the source folder; writes ../a.zip (or the set's last volume)
  const char* password;
  bool modes;  // the tool stores Unix modes
};

constexpr const char* kPythonZip64 = R"(python3 -c '
import os, zipfile
with zipfile.ZipFile("../a.zip", "w", zipfile.ZIP_DEFLATED) as z:
    for root, dirs, files in os.walk("."):
        for f in sorted(files):
            p = os.path.join(root, f)[2:]
            info = zipfile.ZipInfo.from_file(p)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(p, "rb") as src, z.open(info, "w", force_zip64=True) as out:
                out.write(src.read())
')";

constexpr ToolCase kTools[] = {
    {"zip deflated", "zip", "zip -qr ../a.zip .", nullptr, true},
    {"zip stored", "zip", "zip -qr0 ../a.zip .", nullptr, true},
    {"zip -P", "zip", "zip -qr -P 'sec ret' ../a.zip .", "sec ret", true},
    {"zip -s split set", "zip", "zip -qr -s 64k ../a.zip .", nullptr, true},
    {"zip behind a DOS stub",
     "zip",
     "zip -qr ../p.zip . && printf MZ > ../a.zip && head -c 4094 /dev/zero >> ../a.zip && cat ../p.zip >> "
     "../a.zip && zip -qA ../a.zip",
     nullptr, true},
    {"7-Zip Deflate64", "7zz", "7zz a -bd -bso0 -tzip -mm=Deflate64 ../a.zip .", nullptr, false},
    {"7-Zip ZipCrypto", "7zz", "7zz a -bd -bso0 -tzip -mem=ZipCrypto -psecret ../a.zip .", "secret", false},
    {"Python zipfile ZIP64", "python3", kPythonZip64, nullptr, true},
    {"jar", "jar", "jar cf ../a.zip .", nullptr, false},
    {"fastjar", "fastjar", "fastjar cf ../a.zip .", nullptr, false},
};

TEST(ZipExtractTools, RealToolArchivesExtractByteExact) {
  for (const ToolCase& c : kTools) {
    SCOPED_TRACE(c.what);
    if (!HaveTool(c.tool)) {
      std::cout << "skipped: " << c.tool << " is not installed\n";
      continue;
    }
    TempDir tmp;
    const fs::path src = tmp.path() / "src";
    MakeSource(src);
    ASSERT_EQ(RunShell(c.command, src).status, 0) << c.command;
    const fs::path out = tmp.path() / "out";
    const ExtractRun run = RunExtract(tmp / "a.zip", out.string(), [&](TUnZip& u) {
      if (c.password) u.Passwords() = {c.password};
      // The other volumes of a split set are the files beside it.
      u.OnNextVolume = [](TComponent&, std::string&, const std::string&, bool exists, bool& cancel) {
        cancel = !exists;
      };
    });
    EXPECT_TRUE(run.reports.empty()) << run.Codes();
    EXPECT_EQ(run.failed, 0);
    EXPECT_GE(run.done, static_cast<int>(std::size(kFiles)));
    for (const SourceFile& f : kFiles) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(ReadText(out / f.name), ReadText(src / f.name));
      struct stat st {};
      ASSERT_EQ(::stat((out / f.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mtime, kMtime);
      if (c.modes) {
        EXPECT_EQ(st.st_mode & 07777, f.mode);
      }
    }
  }
}

// Every ZIP of the corpus runs through the extractor under the sanitizers: each entry is
// extracted or reported, and nothing lands outside the folder.
TEST(ZipExtractTools, CorpusZipsExtractOrReportPerEntry) {
  const fs::path corpus = fs::path(ORVIX_CORPUS_DIR) / "zip";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int archives = 0;
  for (const auto& file : fs::recursive_directory_iterator(corpus)) {
    if (!file.is_regular_file()) continue;
    SCOPED_TRACE(file.path().string());
    TempDir tmp;
    const fs::path out = tmp.path() / "out";
    const ExtractRun run = RunExtract(file.path().string(), out.string(), [](TUnZip& u) {
      u.OnGetPassword = [](TComponent&, const std::string&, std::string&, bool& again) { again = false; };
      u.OnNextVolume = [](TComponent&, std::string&, const std::string&, bool exists, bool& cancel) {
        cancel = !exists;
      };
      u.OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
    });
    for (const std::string& path : TreeOf(tmp.path()))
      EXPECT_TRUE(path == "out/" || path.starts_with("out/")) << path;
    ++archives;
  }
  EXPECT_GT(archives, 50);
}

// The sample the corpus keeps for each method we decode extracts and passes its CRC.
TEST(ZipExtractTools, CorpusSamplesPassTheirCrc) {
  const fs::path corpus = fs::path(ORVIX_CORPUS_DIR) / "zip";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  struct Sample {
    const char* file;
    int entries;
    const char* password;
  } samples[] = {
      {"cc_lorem-ipsum-deflate64.zip", 1, nullptr},
      {"cc_COMPRESS-380_COMPRESS-380-dd.zip", 5, nullptr},
      {"cc_bla.zip", 2, nullptr},
      {"cc_COMPRESS-479.zip", 3, nullptr},
      {"cc_utf8-winzip-test.zip", 3, nullptr},
      {"cpio_test_option_passphrase.zip", 2, "pass1"},
      {"go/zip64.zip", 1, nullptr},
      {"split/split_zip_created_by_zip.zip", 0, nullptr},
      {"test_read_format_zip_bzip2.zipx", 1, nullptr},
      {"test_read_format_zip_lzma.zipx", 1, nullptr},
      {"test_read_format_zip_lzma_stream_end.zipx", 1, nullptr},
      {"test_read_format_zip_7z_lzma.zip", 0, nullptr},
      // Local names spelled otherwise than the central ones, with the same Unicode path fields.
      {"test_read_format_zip_7075_utf8_paths.zip", 4, nullptr},
      {"test_read_format_zip_zstd.zipx", 1, nullptr},
      {"test_read_format_zip_winzip_aes128.zip", 1, "password"},
      {"test_read_format_zip_winzip_aes256.zip", 1, "password"},
      {"test_read_format_zip_winzip_aes256_stored.zip", 1, "password"},
      {"unzip_test_encrypted.zip", 1, "password"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    TempDir tmp;
    const ExtractRun run = RunExtract((corpus / s.file).string(), tmp / "out", [&](TUnZip& u) {
      if (s.password) u.Passwords() = {s.password};
      u.OnNextVolume = [](TComponent&, std::string&, const std::string&, bool exists, bool& cancel) {
        cancel = !exists;
      };
    });
    EXPECT_EQ(run.failed, 0) << run.Codes();
    if (s.entries) {
      EXPECT_EQ(run.done, s.entries) << run.Codes();
    }
    for (const auto& [name, pass] : run.ends) EXPECT_TRUE(pass) << name;
  }
}

// Corpus samples whose data is not what their headers describe fail the entry, however well
// the bytes there match their CRC.
TEST(ZipExtractTools, CorpusSamplesThatDisagreeWithTheirHeadersFail) {
  const fs::path corpus = fs::path(ORVIX_CORPUS_DIR) / "zip";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  struct Sample {
    const char* file;
    const char* entry;
    int code;
  } samples[] = {
      // 5 stored bytes where the ZIP64 field records 4 GiB more.
      {"test_read_format_zip_uncompressed_size_off_by_4gib.zip", "hello.txt", kMsgFileSizeDifferent},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    TempDir tmp;
    const ExtractRun run = RunExtract((corpus / s.file).string(), tmp / "out");
    EXPECT_EQ(run.done, 0);
    EXPECT_EQ(run.failed, 1);
    ASSERT_EQ(run.reports.size(), 1u) << run.Codes();
    EXPECT_EQ(run.reports[0].file, s.entry);
    EXPECT_EQ(run.reports[0].code, s.code);
    EXPECT_FALSE(fs::exists(tmp.path() / "out" / s.entry));
  }
}

}  // namespace
}  // namespace orvix::zip
