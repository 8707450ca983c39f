// A disk that fills up while orvix-cli extracts or writes: a small tmpfs (the test skips where it
// cannot mount one). The run must fail with the system's own reason, keep every file that was
// there as it was, and leave no temporary file behind.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/shell.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;

const std::string kCli = ORVIX_CLI_PATH;
const std::string kNoSpace = "No space left on device";

std::string Read(const fs::path& path) {
  const auto bytes = testing::ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunShell("command -v zip >/dev/null").status != 0) GTEST_SKIP() << "zip is not installed";
    fs::create_directories(small_);
    if (::mount("tmpfs", small_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs";
    mounted_ = true;
    // 1 MB that does not compress, and a small file.
    ASSERT_EQ(RunShell("mkdir src && head -c 1000000 /dev/urandom > src/big.bin && printf 'a\\n' > src/a.txt",
                       tmp_.path())
                  .status,
              0);
  }
  void TearDown() override {
    if (mounted_) ::umount(small_.c_str());
  }
  testing::ShellResult Cli(const std::string& args) {
    return RunShell(kCli + " " + args + " </dev/null 2>&1", tmp_.path());
  }
  TempDir tmp_;
  fs::path small_ = tmp_.path() / "small";
  bool mounted_ = false;
};

TEST_F(FullDisk, ExtractionStopsAndKeepsTheFileItWouldHaveReplaced) {
  ASSERT_EQ(RunShell("cd src && zip -q ../all.zip a.txt big.bin", tmp_.path()).status, 0);
  testing::WriteFile(small_ / "big.bin", "mine");
  const testing::ShellResult r = Cli("x --overwrite all.zip -d small");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.out.find(kNoSpace), std::string::npos) << r.out;
  EXPECT_EQ(Read(small_ / "big.bin"), "mine");
  EXPECT_EQ(NamesIn(small_), (std::set<std::string>{"a.txt", "big.bin"}));
}

TEST_F(FullDisk, WritingKeepsTheOldArchiveAndMakesNoNewOne) {
  ASSERT_EQ(RunShell("cd src && zip -q ../small/old.zip a.txt", tmp_.path()).status, 0);
  const std::string old = Read(small_ / "old.zip");
  // The new archive is built in the temporary folder and copied beside the target, or built in
  // the full folder itself.
  struct Case {
    std::string env;
    std::string target;
  } cases[] = {
      {"", "small/old.zip"}, {"", "small/new.zip"}, {"TMPDIR=" + small_.string() + " ", "small/old.zip"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + c.target);
    const testing::ShellResult r =
        RunShell(c.env + kCli + " a --level store " + c.target + " src/big.bin </dev/null 2>&1", tmp_.path());
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(kNoSpace), std::string::npos) << r.out;
    EXPECT_EQ(Read(small_ / "old.zip"), old);
    EXPECT_EQ(NamesIn(small_), (std::set<std::string>{"old.zip"}));
  }
}

}  // namespace
}  // namespace orvix
