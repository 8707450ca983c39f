// Writing gzip files: gzip itself accepts what TGZip writes (gzip -t), gives back the file
// byte for byte with its stored name, also for an empty file; a second file is refused.
#include <gtest/gtest.h>

#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_format.h"
#include "engine/formats/gzip/gzip_writer.h"
#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;

std::vector<int> WriteGz(const std::string& archive, const std::vector<std::string>& masks) {
  static const TFormatTable table({&gzip::kGZipFormat});
  gzip::TGZip w(table);
  std::vector<int> errors;
  w.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    errors.push_back(code);
  };
  w.SetStoredDirNames(sdNone);
  w.SetArchiveFile(archive);
  w.SetFileSpec(masks);
  w.Compress();
  return errors;
}

TEST(GZipWriter, GzipReadsWhatWeWrite) {
  if (RunShell("command -v gzip > /dev/null").status != 0) GTEST_SKIP() << "gzip missing";
  TempDir dir;
  ASSERT_EQ(RunShell("seq 1 50000 > numbers.txt && head -c 200000 /dev/urandom > random.bin && : > empty",
                     dir.path())
                .status,
            0);
  for (const char* file : {"numbers.txt", "random.bin", "empty"}) {
    const std::string gz = dir / (std::string(file) + ".gz");
    EXPECT_TRUE(WriteGz(gz, {dir / file}).empty()) << file;
    EXPECT_EQ(RunShell("gzip -t '" + gz + "' 2>&1").out, "") << file;
    EXPECT_EQ(RunShell("gzip -dc '" + gz + "' | cmp - " + file, dir.path()).status, 0) << file;
    // gzip -N restores the stored name.
    EXPECT_EQ(RunShell("mkdir -p n && cp '" + gz + "' n/x.gz && cd n && gzip -dN x.gz && ls && rm -f *", dir.path()).out,
              std::string(file) + "\n");
  }
  const std::vector<int> errors = WriteGz(dir / "two.gz", {dir / "numbers.txt", dir / "random.bin"});
  EXPECT_EQ(std::count(errors.begin(), errors.end(), kMsgInvalidArchiveType), 1);
}

}  // namespace
}  // namespace orvix
