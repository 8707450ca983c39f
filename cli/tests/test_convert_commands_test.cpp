// orvix-cli t and c as a script sees them: messages, exit statuses and files, with no terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"

namespace orvix {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;

const std::string kCli = ORVIX_CLI_PATH;

struct CliResult {
  int status;
  std::string out;
};

CliResult Cli(const std::string& args, const fs::path& dir) {
  const testing::ShellResult r = RunShell(kCli + " " + args + " </dev/null 2>&1", dir);
  return {r.status, r.out};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class TestAndConvert : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunShell("command -v zip >/dev/null").status != 0) GTEST_SKIP() << "zip is not installed";
    fs::create_directories(tmp.path() / "src/sub");
    testing::WriteFile(tmp / "src/a.txt", std::string(5000, 'a'));
    testing::WriteFile(tmp / "src/sub/b.txt", "beta beta beta");
    ASSERT_EQ(RunShell("zip -qr0 ../plain.zip a.txt sub", tmp.path() / "src").status, 0);
    ASSERT_TRUE(testing::MakeRefusingArchive("zip -qr -P right ../locked.zip .", tmp.path() / "src",
                                             tmp.path() / "locked.zip"));
  }
  TempDir tmp;
};

TEST_F(TestAndConvert, TestSaysNoErrorsOnlyWhenEveryEntryWasVerified) {
  CliResult r = Cli("t plain.zip", tmp.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "No errors")) << r.out;

  // A flipped byte in the middle of a.txt's stored data.
  fs::copy_file(tmp / "plain.zip", tmp / "damaged.zip");
  {
    std::fstream file(tmp / "damaged.zip", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(30 + 5 + 2500);  // local header, the name "a.txt", half its data
    file.put('!');
  }
  r = Cli("t damaged.zip", tmp.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(Has(r.out, "a.txt: File fails CRC check")) << r.out;
  EXPECT_FALSE(Has(r.out, "No errors")) << r.out;

  r = Cli("t locked.zip", tmp.path());  // no password, nobody to ask
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(Has(r.out, "No errors")) << r.out;
  EXPECT_EQ(Cli("t -p right locked.zip", tmp.path()).status, 0);

  testing::WriteFile(tmp / "note.txt", "not an archive");
  EXPECT_EQ(Cli("t note.txt", tmp.path()).status, 2);
}

TEST_F(TestAndConvert, ConvertWritesTheExactNameAndNeverOverAnythingUnasked) {
  CliResult r = Cli("c plain.zip copy.jar", tmp.path());
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(Has(r.out, "tested: no errors")) << r.out;
  EXPECT_EQ(Cli("t copy.jar", tmp.path()).status, 0);

  testing::WriteFile(tmp / "mine.zip", "keep me");
  r = Cli("c plain.zip mine.zip", tmp.path());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(testing::ReadFileBytes(tmp / "mine.zip").size(), 7u);
  EXPECT_EQ(Cli("c --overwrite plain.zip mine.zip", tmp.path()).status, 0);
  EXPECT_EQ(Cli("t mine.zip", tmp.path()).status, 0);

  r = Cli("c -p right locked.zip open.zip", tmp.path());
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_FALSE(fs::exists(tmp / "open.zip"));
  EXPECT_EQ(Cli("c -p right --cleartext locked.zip open.zip", tmp.path()).status, 0);
  EXPECT_EQ(Cli("c -p right --target-password other locked.zip shut", tmp.path()).status, 0);
  EXPECT_TRUE(fs::exists(tmp / "shut"));
  EXPECT_EQ(Cli("t -p other shut", tmp.path()).status, 0);

  EXPECT_EQ(Cli("c --type nosuch plain.zip x.zip", tmp.path()).status, 2);
}

// The target's type comes from --type or its extension, and the file written is of that type.
TEST_F(TestAndConvert, ConvertWritesTheTypeTheNameOrTypeAsksFor) {
  struct Case {
    const char* args;
    const char* target;
    const char* member;
  } cases[] = {
      {"", "out.zip", "atZip"},
      {"--type zip", "out-zip", "atZip"},
      {"--type ZIP", "out-zip2", "atZip"},
      {"", "out.jar", "atJar"},
      {"", "out.cab", "atCab"},
      {"--type cab", "out-cab", "atCab"},
      {"", "no-extension", "atZip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + c.target);
    const CliResult r = Cli("c " + std::string(c.args) + " plain.zip " + c.target, tmp.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const CliResult type = Cli("type --porcelain " + std::string(c.target), tmp.path());
    EXPECT_NE(type.out.find(std::string("\t") + c.member + "\t"), std::string::npos) << type.out;
  }
}

}  // namespace
}  // namespace orvix
