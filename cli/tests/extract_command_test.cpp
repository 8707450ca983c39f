// orvix-cli x as a script sees it: files, messages and exit statuses, with no terminal to ask.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"
#include "tests/support/zip_builder.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;

const std::string kCli = ORVIX_CLI_PATH;

std::string Read(const fs::path& path) {
  const auto bytes = testing::ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

struct CliResult {
  int status;
  std::string err;
};

// Runs orvix-cli with stdin from /dev/null (so nothing is asked) and stderr captured.
CliResult Cli(const std::string& args, const fs::path& dir) {
  const testing::ShellResult r = RunShell(kCli + " " + args + " </dev/null 2>&1", dir);
  return {r.status, r.out};
}

class ExtractCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunShell("command -v zip >/dev/null").status != 0) GTEST_SKIP() << "zip is not installed";
    fs::create_directories(tmp.path() / "src/sub");
    testing::WriteFile(tmp / "src/a.txt", "alpha");
    testing::WriteFile(tmp / "src/sub/b.txt", "beta");
    ASSERT_EQ(RunShell("zip -qr ../plain.zip .", tmp.path() / "src").status, 0);
    ASSERT_TRUE(testing::MakeRefusingArchive("zip -qr -P right ../locked.zip .", tmp.path() / "src",
                                             tmp.path() / "locked.zip"));
  }
  TempDir tmp;
};

TEST_F(ExtractCommand, ExtractsThenKeepsExistingFilesUnlessToldToReplace) {
  CliResult r = Cli("x plain.zip -d out", tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(tmp.path() / "out/sub/b.txt"), "beta");

  testing::WriteFile(tmp / "out/a.txt", "mine");
  r = Cli("x plain.zip -d out", tmp.path());  // no terminal: existing files are kept
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Read(tmp.path() / "out/a.txt"), "mine");
  EXPECT_NE(r.err.find("skipped"), std::string::npos) << r.err;

  r = Cli("x --skip plain.zip -d out", tmp.path());
  EXPECT_EQ(r.status, 1) << r.err;
  r = Cli("x --overwrite plain.zip -d out", tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(tmp.path() / "out/a.txt"), "alpha");
}

TEST_F(ExtractCommand, FlatAndMasks) {
  const CliResult r = Cli("x --flat plain.zip -d flat '*.txt'", tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(tmp.path() / "flat/b.txt"), "beta");
  EXPECT_FALSE(fs::exists(tmp.path() / "flat/sub"));
}

TEST_F(ExtractCommand, Passwords) {
  testing::WriteFile(tmp / "pw", "right\n");
  struct Case {
    const char* options;
    int status;
    const char* message;
  } cases[] = {
      {"-p right", 0, ""},
      {"--password-file pw", 0, ""},
      {"-p wrong", 1, "Invalid password"},
      {"", 1, "Invalid password"},  // no terminal to ask: an error, not a success
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TempDir out;
    const CliResult r = Cli(std::string("x ") + c.options + " locked.zip -d '" + out.path().string() + "'", tmp.path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(fs::exists(out.path() / "a.txt"), c.status == 0);
  }
}

TEST_F(ExtractCommand, SplitSetNeedsItsVolumesBesideIt) {
  testing::WriteFile(tmp / "src/big.bin", std::string(200000, 'x') + "end");
  ASSERT_EQ(RunShell("zip -qr -0 -s 64k ../split.zip .", tmp.path() / "src").status, 0);
  CliResult r = Cli("x split.zip -d out", tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(tmp.path() / "out/big.bin"), std::string(200000, 'x') + "end");

  fs::remove(tmp.path() / "split.z02");
  r = Cli("x --overwrite split.zip -d out2", tmp.path());
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("split.z02"), std::string::npos) << r.err;
}

// A spanned set's disks copied into one folder of a labelled drive: without a terminal the
// disks are the copies beside the archive; one that is missing stops the run with its name.
TEST_F(ExtractCommand, SpannedSetTakesTheCopiedDisksBesideIt) {
  testing::WriteFile(tmp / "src/big.bin", std::string(200000, 'y') + "end");
  ASSERT_EQ(RunShell("mkdir floppy && printf 'label=PKBACK# 004\\n' > floppy/.orvix-drive &&"
                     "cd src && zip -qr -0 -s 64k ../floppy/set.zip .",
                     tmp.path())
                .status,
            0);
  const std::string env = "ORVIX_SIMULATED_DRIVES=1 ";
  ASSERT_NE(RunShell(env + kCli + " type --porcelain floppy/set.zip", tmp.path()).out.find("atZipDS"), std::string::npos);
  const testing::ShellResult all = RunShell(env + kCli + " x floppy/set.zip -d out </dev/null 2>&1", tmp.path());
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_EQ(Read(tmp.path() / "out/big.bin"), std::string(200000, 'y') + "end");

  fs::remove(tmp.path() / "floppy/set.z02");
  const testing::ShellResult missing = RunShell(env + kCli + " x floppy/set.zip -d out2 </dev/null 2>&1", tmp.path());
  EXPECT_EQ(missing.status, 2) << missing.out;
  EXPECT_NE(missing.out.find("set.z02: missing disk 2"), std::string::npos) << missing.out;
}

TEST_F(ExtractCommand, FilesThatAreNoArchive) {
  testing::WriteFile(tmp / "text.txt", "just text\n");
  EXPECT_EQ(Cli("x text.txt", tmp.path()).status, 2);
  EXPECT_EQ(Cli("x missing.zip", tmp.path()).status, 2);
  EXPECT_EQ(Cli("x -p a --password-file b plain.zip", tmp.path()).status, 2);  // options that exclude each other
}

// JAR rules: folders by their trailing "/", everything else a file whatever its attributes say.
TEST_F(ExtractCommand, JarFoldersGoByName) {
  const auto bytes = testing::ZipBuilder()
                         .AddWith("META-INF/", "", 0, 0)
                         .AddWith("looks-like-a-folder", "data", 0, 0x10, 0, 0xADF3F363u)
                         .Build();
  testing::WriteFile(tmp / "app.jar", std::string(bytes.begin(), bytes.end()));
  const CliResult r = Cli("x app.jar -d jar", tmp.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(tmp.path() / "jar/META-INF"));
  EXPECT_EQ(Read(tmp.path() / "jar/looks-like-a-folder"), "data");
}

}  // namespace
}  // namespace orvix
