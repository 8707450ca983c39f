// orvix-cli a, u, m and d, run as a user runs them, with unzip and python's zipfile as readers.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;
using testing::WriteFile;

const std::string kCli = ORVIX_CLI_PATH;

std::string Names(const TempDir& dir, const std::string& archive) {
  return RunShell("python3 -c 'import sys,zipfile; print(\" \".join(zipfile.ZipFile(sys.argv[1]).namelist()))' " +
                      archive,
                  dir.path())
      .out;
}

class WriteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "proj/src/deep");
    std::filesystem::create_directories(dir_ / "proj/empty");
    WriteFile(dir_ / "proj/src/a.c", "int a;\n");
    WriteFile(dir_ / "proj/src/deep/a.c", "int deep_a;\n");
    WriteFile(dir_ / "proj/notes.txt", "notes\n");
    WriteFile(dir_ / "a.c", "top a\n");
  }
  testing::ShellResult Cli(const std::string& args) { return RunShell(kCli + " " + args + " 2>&1", dir_.path()); }
  TempDir dir_;
};

TEST_F(WriteCommands, AddStoresNamesRelativeToTheCurrentFolderAsZipRDoes) {
  auto r = Cli("a out proj a.c --comment 'hello'");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Names(dir_, "out.zip"), "proj/empty/ proj/notes.txt proj/src/a.c proj/src/deep/a.c a.c\n");
  EXPECT_EQ(RunShell("unzip -tq out.zip", dir_.path()).status, 0);
  EXPECT_EQ(RunShell("unzip -z out.zip | tail -1", dir_.path()).out, "hello\n");
  // A file named on the command line does not pull in files of its name further down.
  ASSERT_EQ(Cli("a only proj/src/a.c").status, 0);
  EXPECT_EQ(Names(dir_, "only.zip"), "proj/src/a.c\n");
}

TEST_F(WriteCommands, PasswordsFromTheOptionOrAFileAndEveryLevel) {
  WriteFile(dir_ / "pw.txt", "from file\n");
  for (std::string level : {"store", "fast", "normal", "max"}) {
    ASSERT_EQ(Cli("a " + level + ".zip proj --level " + level + " --password-file pw.txt").status, 0);
    EXPECT_EQ(RunShell("unzip -tq -P 'from file' " + level + ".zip", dir_.path()).status, 0) << level;
    EXPECT_NE(RunShell("unzip -tq -P wrong " + level + ".zip >/dev/null 2>&1", dir_.path()).status, 0) << level;
  }
  ASSERT_EQ(Cli("a p.zip proj -p secret").status, 0);
  EXPECT_EQ(RunShell("unzip -tq -P secret p.zip", dir_.path()).status, 0);
  EXPECT_NE(Cli("a q.zip proj --level huge").status, 0);
}

// --encryption and --method reach the writer: 7-Zip lists what was asked for and tests the
// archive with the password; an encryption without any password and no terminal is refused.
TEST_F(WriteCommands, EncryptionAndMethodOptions) {
  if (RunShell("command -v 7zz >/dev/null").status != 0) GTEST_SKIP() << "7zz is not installed";
  WriteFile(dir_ / "pw.txt", "from file\n");
  WriteFile(dir_ / "proj/long.txt", std::string(5000, 'x'));
  ASSERT_EQ(Cli("a aes.zip proj --method bzip2 --encryption aes256 --password-file pw.txt").status, 0);
  EXPECT_EQ(RunShell("7zz t -p'from file' aes.zip >/dev/null", dir_.path()).status, 0);
  EXPECT_NE(RunShell("7zz l -slt aes.zip | grep -c 'Method = AES-256 BZip2'", dir_.path()).out, "0\n");
  ASSERT_EQ(Cli("a lzma.zip proj --method lzma").status, 0);
  EXPECT_EQ(RunShell("7zz t lzma.zip >/dev/null", dir_.path()).status, 0);
  EXPECT_NE(RunShell("7zz l -slt lzma.zip | grep -c 'Method = LZMA'", dir_.path()).out, "0\n");
  auto refused = Cli("a none.zip proj --encryption aes128 </dev/null");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("needs a password"), std::string::npos) << refused.out;
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "none.zip"));
}

TEST_F(WriteCommands, FreshenDeleteMoveAndTheDuplicateAnswers) {
  ASSERT_EQ(Cli("a out.zip proj").status, 0);
  // Nothing newer: nothing to do, not a failure.
  auto same = Cli("u out.zip proj");
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("Nothing to do"), std::string::npos);

  WriteFile(dir_ / "proj/notes.txt", "newer notes\n");
  struct timeval later[2] = {{2000000000, 0}, {2000000000, 0}};
  ::utimes((dir_ / "proj/notes.txt").c_str(), later);
  EXPECT_EQ(Cli("u out.zip proj").status, 0);
  EXPECT_EQ(RunShell("unzip -p out.zip proj/notes.txt", dir_.path()).out, "newer notes\n");

  // A different file under a name already there: --keep skips it, --replace takes it.
  WriteFile(dir_ / "proj/src/a.c", "int a_changed;\n");
  EXPECT_EQ(Cli("a out.zip proj/src/a.c --keep").status, 0);
  EXPECT_EQ(RunShell("unzip -p out.zip proj/src/a.c", dir_.path()).out, "int a;\n");
  EXPECT_EQ(Cli("a out.zip proj/src/a.c --replace").status, 0);
  EXPECT_EQ(RunShell("unzip -p out.zip proj/src/a.c", dir_.path()).out, "int a_changed;\n");

  EXPECT_EQ(Cli("d out.zip '*.c'").status, 0);
  EXPECT_EQ(Names(dir_, "out.zip"), "proj/empty/ proj/notes.txt\n");

  // m: the source goes only once the archive holds it (to a trash of the test's own).
  const std::string data_home = dir_ / "data";
  auto moved = RunShell("XDG_DATA_HOME='" + data_home + "' " + kCli + " m out.zip a.c 2>&1", dir_.path());
  EXPECT_EQ(moved.status, 0) << moved.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.c"));
  EXPECT_TRUE(std::filesystem::exists(data_home + "/Trash/files/a.c"));
  EXPECT_EQ(RunShell("unzip -p out.zip a.c", dir_.path()).out, "top a\n");
}

TEST_F(WriteCommands, MissingPathsAndUnwritableTypesAreReported) {
  auto r = Cli("a out.zip missing.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("missing.txt: File not found"), std::string::npos) << r.out;
  r = Cli("a out.zip missing.txt proj/notes.txt");
  EXPECT_EQ(r.status, 1) << r.out;
  // ARJ archives are read, never written.
  if (RunShell("command -v arj > /dev/null").status != 0) return;
  ASSERT_EQ(RunShell("arj a -y t.arj proj/notes.txt > /dev/null", dir_.path()).status, 0);
  r = Cli("a t.arj a.c");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("not supported"), std::string::npos) << r.out;
}

// A new archive named *.cab is a cabinet, which the extractor and cabextract read back; an
// existing one is never rewritten without its entries.
TEST_F(WriteCommands, ANewCabArchiveIsACabinetAndAnExistingOneIsNotAddedTo) {
  auto r = Cli("a out.cab proj a.c");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(RunShell("head -c 4 out.cab", dir_.path()).out, "MSCF");
  if (RunShell("command -v cabextract >/dev/null").status == 0) {
    EXPECT_EQ(RunShell("cabextract -q -t out.cab >/dev/null", dir_.path()).status, 0);
  }
  ASSERT_EQ(Cli("x out.cab -d back").status, 0);
  EXPECT_EQ(RunShell("cat back/proj/src/deep/a.c back/a.c", dir_.path()).out, "int deep_a;\ntop a\n");

  const std::string before = RunShell("md5sum out.cab", dir_.path()).out;
  EXPECT_NE(Cli("a out.cab proj/notes.txt").status, 0);
  EXPECT_EQ(RunShell("md5sum out.cab", dir_.path()).out, before);
}


// A new archive named *.bh is a BlakHole archive: tested, extracted and updated through the
// same commands, encrypted with the traditional cipher only.
TEST_F(WriteCommands, BlakHoleArchivesAreWrittenTestedAndUpdated) {
  auto r = Cli("a out.bh proj a.c -p pw");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(RunShell("head -c 2 out.bh", dir_.path()).out, "BH");
  r = Cli("t out.bh -p pw");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("No errors"), std::string::npos) << r.out;
  EXPECT_EQ(Cli("d out.bh '*.c'").status, 0);
  ASSERT_EQ(Cli("x out.bh -d back -p pw").status, 0);
  EXPECT_EQ(RunShell("cat back/proj/notes.txt", dir_.path()).out, "notes\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "back/a.c"));
  EXPECT_NE(Cli("t out.bh -p wrong").status, 0);

  // No AES in this format: refused, never written with a weaker cipher.
  r = Cli("a aes.bh a.c -p pw --encryption aes256");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "aes.bh"));
}

}  // namespace
}  // namespace orvix
