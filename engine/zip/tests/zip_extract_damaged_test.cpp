// Archives whose central directory is gone, walked by their local headers: entries whose sizes
// follow their data in a data descriptor (as a zip written to a pipe has them) are found by that
// descriptor and extract byte-exact, whatever the method and with or without a password.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/zip/tests/zip_extractor_support.h"
#include "tests/support/shell.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using namespace orvix::zip::testing;  // NOLINT

TEST(ZipExtractDamaged, EntriesWithDataDescriptorsExtractWithoutTheDirectory) {
  if (RunShell("command -v zip >/dev/null").status != 0) GTEST_SKIP() << "zip is not installed";
  TempDir tmp;
  // fake.bin holds what looks like a descriptor (a wrong size, then more data): stored, its
  // bytes lie in the archive as they are.
  ASSERT_EQ(
      RunShell("set -e; mkdir src; cd src; printf 'hello\\n' > a.txt; head -c 300000 /dev/urandom > r.bin;"
               "printf 'xxPK\\007\\010\\001\\002\\003\\004\\005\\000\\000\\000\\006\\000\\000\\000PK tail' > "
               "fake.bin;"
               ": > empty",
               tmp.path())
          .status,
      0);
  struct Case {
    const char* name;
    const char* options;
    const char* password;
  } cases[] = {
      {"deflated", "-6", nullptr}, {"stored", "-0", nullptr}, {"encrypted", "-6 -P secret", "secret"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path zip = tmp.path() / (std::string(c.name) + ".zip");
    // Written to a pipe, zip cannot go back to fill the sizes in: each entry gets a descriptor.
    ASSERT_EQ(RunShell(std::string("cd src && zip -q ") + c.options +
                           " - a.txt r.bin fake.bin empty | cat > " + zip.string(),
                       tmp.path())
                  .status,
              0);
    // Cut the file in the middle of the directory's first header.
    std::string bytes = ReadText(zip);
    const std::size_t directory = bytes.find(std::string("PK\x01\x02", 4));
    ASSERT_NE(directory, std::string::npos);
    orvix::testing::WriteFile(zip.string(), bytes.substr(0, directory + 20));

    const fs::path out = tmp.path() / (std::string("out-") + c.name);
    bool asked = false;
    const ExtractRun run = RunExtract(zip.string(), out.string(), [&](TUnZip& u) {
      u.OnCorruptZipHeader = [&](TComponent&, THeaderTypeState, bool& cancel) {
        asked = true;
        cancel = false;
      };
      if (c.password) u.Passwords() = {c.password};
    });
    EXPECT_TRUE(asked);
    EXPECT_EQ(run.done, 4) << run.Codes();
    EXPECT_EQ(run.failed, 0) << run.Codes();
    for (const char* name : {"a.txt", "r.bin", "fake.bin", "empty"})
      EXPECT_TRUE(ReadText(out / name) == ReadText(tmp.path() / "src" / name)) << name;
  }
}

}  // namespace
}  // namespace orvix::zip
