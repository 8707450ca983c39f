// orvix-cli a with a .gz name (one file) and orvix-cli gz (a .gz per file), read by gzip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;
using testing::WriteFile;

const std::string kCli = ORVIX_CLI_PATH;

TEST(GzipCommands, OneFileIntoANamedGzAndEachFileIntoItsOwn) {
  if (RunShell("command -v gzip > /dev/null").status != 0) GTEST_SKIP() << "gzip missing";
  TempDir dir;
  auto cli = [&](const std::string& args, const std::string& env = "") {
    return RunShell(env + kCli + " " + args + " 2>&1", dir.path());
  };
  ASSERT_EQ(RunShell("mkdir in out && seq 1 3000 > in/r.txt && seq 1 7 > in/r.md", dir.path()).status, 0);

  auto r = cli("a one.gz in/r.txt");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(RunShell("gzip -t one.gz && gzip -dc one.gz | cmp - in/r.txt && gzip -lN one.gz | tail -1 | "
                     "awk '{print $NF}'",
                     dir.path())
                .out,
            "r.txt\n");
  // Two files do not fit one gzip file: refused, and nothing is made.
  EXPECT_EQ(cli("a two.gz in/r.txt in/r.md").status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "two.gz"));

  r = cli("gz in -o out");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(
      RunShell("gzip -t out/r.txt.gz out/r.md.gz && gzip -dc out/r.md.gz | cmp - in/r.md", dir.path()).status,
      0);
  // Replacing the extensions both would be out/r.gz: refused.
  r = cli("gz --replace-ext in -o out");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "out/r.gz"));
  // Existing outputs are kept without a terminal or --replace; --move takes the sources away once written.
  EXPECT_EQ(cli("gz in/r.md -o out").status, 1);
  r = cli("gz --move --replace in/r.md -o out", "XDG_DATA_HOME='" + (dir / "data") + "' ");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "in/r.md"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/Trash/files/r.md"));
  EXPECT_EQ(RunShell("gzip -dc out/r.md.gz", dir.path()).out, "1\n2\n3\n4\n5\n6\n7\n");
}

}  // namespace
}  // namespace orvix
