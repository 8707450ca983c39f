// Archives the writer makes with ZIP AES and with the BZip2, LZMA and Zstandard methods: the
// entries carry the method asked for, read back byte-exact through our extractor, pass 7-Zip's
// test and bsdtar's extraction with the password, and are refused with a wrong one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_aes_methods_test_support.h"
#include "engine/zip/tests/zip_writer_support.h"

namespace orvix::zip::testing {
namespace {

namespace fs = std::filesystem;

struct WriteCase {
  const char* what;
  TCompressMethod method;
  TDeflateType level;
  TEncryption encryption;
  const char* password;     // empty: not encrypted
  const char* text_method;  // how the listing names the text file's method
  const char* tiny_method;  // and a file that the method would make longer
};

constexpr WriteCase kCases[] = {
    {"AES-128 Deflate", cmDeflate, dtDeflateN, enAes128, "pässword", "AES-128 Deflate", "AES-128 Stored"},
    {"AES-192 LZMA", cmLzma, dtDeflateN, enAes192, "secret", "AES-192 LZMA", "AES-192 Stored"},
    {"AES-256 stored", cmStore, dtDeflateN, enAes256, "secret", "AES-256 Stored", "AES-256 Stored"},
    {"AES-256 BZip2", cmBzip2, dtDeflateX, enAes256, "secret", "AES-256 BZip2", "AES-256 Stored"},
    {"traditional Zstd", cmZstd, dtDeflateN, enZipCrypto, "secret", "Zstd", "Stored"},
    {"BZip2", cmBzip2, dtDeflateF, enZipCrypto, "", "BZip2", "Stored"},
    {"LZMA", cmLzma, dtDeflateX, enZipCrypto, "", "LZMA", "Stored"},
    {"Zstd", cmZstd, dtDeflateX, enZipCrypto, "", "Zstd", "Stored"},
};

// bsdtar (libarchive 3.6) decrypts AES entries that are stored or deflated only; it fails
// 7-Zip's AES BZip2 and LZMA entries alike.
bool BsdtarReads(const WriteCase& c) {
  return c.encryption != enZipCrypto && *c.password && (c.method == cmDeflate || c.method == cmStore);
}

TEST(ZipWriterAesMethods, WrittenEntriesReadBackAndPassThePeers) {
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    MakeAesSource(tmp.path() / "src");
    const std::string archive = tmp / "out.zip";
    {
      RecordingZip zip(archive);
      zip->SetFileSpec({tmp / "src/*"});
      zip->SetCompressMethod(c.method);
      zip->SetDeflateType(c.level);
      zip->SetPassword(c.password);
      zip->SetEncryption(c.encryption);
      EXPECT_GT(zip->Compress(), 0);
      EXPECT_TRUE(zip.codes.empty()) << zip.messages.front();
    }
    for (const ListedEntry& e : ListEntries(ReadFileBytes(archive))) {
      if (e.name == "text.txt") {
        EXPECT_EQ(e.method, c.text_method);
      } else if (e.name == "tiny.txt") {
        EXPECT_EQ(e.method, c.tiny_method);
      }
    }

    const ExtractRun run = RunExtract(archive, tmp / "out", [&](TUnZip& u) { u.Passwords() = {c.password}; });
    EXPECT_TRUE(run.reports.empty()) << run.Codes();
    for (const AesSourceFile& f : AesSourceFiles()) {
      EXPECT_TRUE(ReadText(tmp.path() / "out" / f.name) == f.bytes) << f.name;
    }

    const std::string p = std::string(" -p'") + c.password + "'";
    if (HavePeer("7zz")) {
      EXPECT_EQ(RunShell("7zz t" + p + " '" + archive + "' >/dev/null").status, 0);
      if (*c.password) {
        EXPECT_NE(RunShell("7zz t -pwrong '" + archive + "' >/dev/null 2>&1").status, 0);
      }
    }
    if (BsdtarReads(c) && HavePeer("bsdtar")) {
      fs::create_directories(tmp.path() / "bsd");
      EXPECT_EQ(RunShell(std::string("bsdtar -xf '") + archive + "' --passphrase '" + c.password + "'",
                         tmp.path() / "bsd")
                    .status,
                0);
      for (const AesSourceFile& f : AesSourceFiles()) {
        EXPECT_TRUE(ReadText(tmp.path() / "bsd" / f.name) == f.bytes) << "bsdtar: " << f.name;
      }
      EXPECT_NE(RunShell("bsdtar -xOf '" + archive + "' --passphrase wrong >/dev/null 2>&1").status, 0);
    }
  }
}

// The tiny entry is AE-2: no CRC stands beside its data, so only the MAC can notice damage.
TEST(ZipWriterAesMethods, ADamagedTinyEntryFailsItsMac) {
  TempDir tmp;
  MakeAesSource(tmp.path() / "src");
  const std::string archive = tmp / "out.zip";
  {
    RecordingZip zip(archive);
    zip->SetFileSpec({tmp / "src/tiny.txt"});
    zip->SetPassword("secret");
    zip->SetEncryption(enAes256);
    EXPECT_EQ(zip->Compress(), 1);
  }
  std::vector<uint8_t> bytes = ReadFileBytes(archive);
  const ListedEntry entry = ListEntries(bytes).at(0);
  bytes[static_cast<std::size_t>(DataStart(bytes, entry) + 16 + 2)] ^= 0x20;
  WriteFile(tmp / "bad.zip", std::string(bytes.begin(), bytes.end()));
  const ExtractRun run =
      RunExtract(tmp / "bad.zip", tmp / "out", [](TUnZip& u) { u.Passwords() = {"secret"}; });
  EXPECT_EQ(run.failed, 1);
  EXPECT_TRUE(run.Reported(kMsgCrcFailed)) << run.Codes();
  EXPECT_FALSE(fs::exists(tmp.path() / "out/tiny.txt"));
}

}  // namespace
}  // namespace orvix::zip::testing
