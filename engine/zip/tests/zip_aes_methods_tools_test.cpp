// Archives other tools write today: ZIP AES entries (7-Zip, bsdtar) and BZip2, LZMA and XZ
// entries (7-Zip, Info-ZIP) extract byte-exact; a wrong password is reported for every entry and
// leaves existing files alone; damage to AES data, or to its MAC alone, fails the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_aes_methods_test_support.h"

namespace orvix::zip::testing {
namespace {

namespace fs = std::filesystem;
using orvix::testing::ReadFileBytes;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;

struct PeerCase {
  const char* what;
  const char* tool;
  const char* command;  // run in the source folder; writes ../a.zip
  const char* password;
  const char* method;  // what the listing calls the text file's method
};

constexpr PeerCase kPeers[] = {
    {"7-Zip AES-128 Deflate", "7zz", "7zz a -bd -bso0 -tzip -mem=AES128 -psecret ../a.zip .", "secret",
     "AES-128 Deflate"},
    {"7-Zip AES-256 stored", "7zz", "7zz a -bd -bso0 -tzip -mx0 -mem=AES256 -psecret ../a.zip .", "secret",
     "AES-256 Stored"},
    {"7-Zip AES-256 Deflate", "7zz", "7zz a -bd -bso0 -tzip -mem=AES256 -psecret ../a.zip .", "secret",
     "AES-256 Deflate"},
    {"7-Zip AES-256 LZMA", "7zz", "7zz a -bd -bso0 -tzip -mm=LZMA -mem=AES256 -psecret ../a.zip .", "secret",
     "AES-256 LZMA"},
    {"bsdtar AES-256", "bsdtar",
     "bsdtar --format zip --options zip:encryption=aes256 --passphrase secret -cf ../a.zip *", "secret",
     "AES-256 Deflate"},
    {"bsdtar AES-128", "bsdtar",
     "bsdtar --format zip --options zip:encryption=aes128 --passphrase secret -cf ../a.zip *", "secret",
     "AES-128 Deflate"},
    {"7-Zip BZip2", "7zz", "7zz a -bd -bso0 -tzip -mm=BZip2 ../a.zip .", nullptr, "BZip2"},
    {"7-Zip LZMA", "7zz", "7zz a -bd -bso0 -tzip -mm=LZMA ../a.zip .", nullptr, "LZMA"},
    {"7-Zip XZ", "7zz", "7zz a -bd -bso0 -tzip -mm=XZ ../a.zip .", nullptr, "XZ"},
    {"zip -Z bzip2", "zip", "zip -qr -Z bzip2 ../a.zip .", nullptr, "BZip2"},
};

TEST(ZipAesMethodsTools, PeerArchivesExtractByteExact) {
  for (const PeerCase& c : kPeers) {
    SCOPED_TRACE(c.what);
    if (!HavePeer(c.tool)) {
      std::cout << "skipped: " << c.tool << " is not installed\n";
      continue;
    }
    TempDir tmp;
    MakeAesSource(tmp.path() / "src");
    ASSERT_EQ(RunShell(c.command, tmp.path() / "src").status, 0) << c.command;
    const std::string archive = tmp / "a.zip";
    bool listed = false;
    for (const ListedEntry& e : ListEntries(ReadFileBytes(archive))) {
      if (e.name == "text.txt") {
        EXPECT_EQ(e.method, c.method);
        listed = true;
      }
    }
    EXPECT_TRUE(listed);
    const ExtractRun run = RunExtract(archive, tmp / "out", [&](TUnZip& u) {
      if (c.password) u.Passwords() = {c.password};
    });
    EXPECT_TRUE(run.reports.empty()) << run.Codes();
    EXPECT_EQ(run.failed, 0);
    for (const AesSourceFile& f : AesSourceFiles()) {
      EXPECT_TRUE(ReadText(tmp.path() / "out" / f.name) == f.bytes) << f.name;
    }
  }
}

TEST(ZipAesMethodsTools, AWrongPasswordIsReportedPerEntryAndReplacesNothing) {
  if (!HavePeer("7zz")) GTEST_SKIP() << "7zz is not installed";
  TempDir tmp;
  MakeAesSource(tmp.path() / "src");
  ASSERT_EQ(RunShell("7zz a -bd -bso0 -tzip -mem=AES256 -psecret ../a.zip .", tmp.path() / "src").status, 0);
  fs::create_directories(tmp.path() / "out/sub");
  for (const AesSourceFile& f : AesSourceFiles()) WriteFile(tmp / ("out/" + std::string(f.name)), "kept");
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "out", [](TUnZip& u) {
    u.SetOverwriteMode(omOverwrite);
    u.SetConfirmOverwrites(false);
    u.Passwords() = {"Secret"};
    u.OnGetPassword = [](TComponent&, const std::string&, std::string&, bool& again) { again = false; };
  });
  int refused = 0;
  for (const Report& r : run.reports) refused += r.code == kMsgInvalidPassword ? 1 : 0;
  EXPECT_EQ(refused, static_cast<int>(AesSourceFiles().size())) << run.Codes();
  EXPECT_EQ(run.done, 0);
  for (const AesSourceFile& f : AesSourceFiles())
    EXPECT_EQ(ReadText(tmp.path() / "out" / f.name), "kept") << f.name;
}

// A byte flipped in the encrypted data (stored, so no decoder notices), or in the MAC alone
// (the data and its CRC intact): the MAC fails, and the file on disk stays as it was.
TEST(ZipAesMethodsTools, DamagedAesDataOrMacFailsTheEntry) {
  if (!HavePeer("7zz")) GTEST_SKIP() << "7zz is not installed";
  TempDir tmp;
  MakeAesSource(tmp.path() / "src");
  ASSERT_EQ(
      RunShell("7zz a -bd -bso0 -tzip -mx0 -mem=AES256 -psecret ../a.zip sub/noise.bin", tmp.path() / "src")
          .status,
      0);
  const std::vector<uint8_t> good = ReadFileBytes(tmp / "a.zip");
  const ListedEntry entry = ListEntries(good).at(0);
  const int64_t start = DataStart(good, entry);
  const int64_t end = start + static_cast<int64_t>(entry.compressed_size);
  fs::create_directories(tmp.path() / "out/sub");
  for (int64_t at : {start + 16 + 2 + 30000, end - 1}) {
    SCOPED_TRACE(at == end - 1 ? "MAC" : "data");
    std::vector<uint8_t> bad = good;
    bad[static_cast<std::size_t>(at)] ^= 0x01;
    WriteFile(tmp / "bad.zip", std::string(bad.begin(), bad.end()));
    WriteFile(tmp / "out/sub/noise.bin", "kept");
    const ExtractRun run = RunExtract(tmp / "bad.zip", tmp / "out", [](TUnZip& u) {
      u.SetOverwriteMode(omOverwrite);
      u.SetConfirmOverwrites(false);
      u.Passwords() = {"secret"};
    });
    EXPECT_EQ(run.failed, 1);
    EXPECT_TRUE(run.Reported(kMsgCrcFailed)) << run.Codes();
    EXPECT_EQ(ReadText(tmp.path() / "out/sub/noise.bin"), "kept");
  }
}

}  // namespace
}  // namespace orvix::zip::testing
