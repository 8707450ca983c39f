// A file too large for one worker is deflated in pieces on all of them: the archive is the same
// byte for byte whatever the number of workers, and the peers read it back exactly, enciphered too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/zip/deflate_pool.h"
#include "engine/zip/tests/zip_writer_support.h"

namespace orvix::zip::testing {
namespace {

TEST(ZipWriterPieces, LargeFileIsTheSameArchiveWithAnyNumberOfWorkers) {
  if (!HaveTool("unzip")) GTEST_SKIP() << "unzip missing";
  TempDir dir;
  // Text with random stretches: pieces that compress well and pieces that do not.
  std::string big;
  for (unsigned i = 0; big.size() < static_cast<std::size_t>(TDeflatePool::kLargestFile) + 1500000; ++i)
    big += i % 3 == 0 ? RandomBytes(100000, i) : Text(300000);
  WriteFile(dir / "big.bin", big);

  for (const char* password : {"", "pieces"}) {
    SCOPED_TRACE(*password ? "enciphered" : "plain");
    std::string first;
    for (int workers : {1, 3}) {
      const std::string archive =
          dir / (std::string(*password ? "e" : "p") + std::to_string(workers) + ".zip");
      RecordingZip zip(archive);
      zip->SetWorkers(workers);
      zip->SetPassword(password);
      zip->SetFileSpec({dir / "big.bin"});
      ASSERT_EQ(zip->Compress(), 1);
      EXPECT_TRUE(zip.codes.empty());
      const auto bytes = ReadFileBytes(archive);
      const std::string written(bytes.begin(), bytes.end());
      // An enciphered entry's header holds random bytes: only plain archives can be compared.
      if (!*password) {
        if (first.empty()) first = written;
        EXPECT_TRUE(written == first) << "differs with " << workers << " workers";
      }
      EXPECT_EQ(RunShell("unzip -tqP '" + std::string(password) + "' '" + archive + "' >/dev/null").status,
                0);
      if (HaveTool("7zz")) {
        EXPECT_EQ(RunShell("7zz t -p'" + std::string(password) + "' '" + archive + "' >/dev/null").status, 0);
      }
      EXPECT_TRUE(RunShell("unzip -pP '" + std::string(password) + "' '" + archive + "' big.bin").out == big);
    }
  }
}

}  // namespace
}  // namespace orvix::zip::testing
