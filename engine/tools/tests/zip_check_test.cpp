// The archive test: good archives pass; a damaged entry fails by name while the others still
// pass; and nothing that was left undecoded (a refused password, a method we do not decode, a
// directory that is gone, a type without an extractor) ever counts as "no errors".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "engine/tools/tests/tools_support.h"
#include "engine/tools/zip_check.h"
#include "engine/zip/zip_format.h"
#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"

namespace orvix::tools {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;
using namespace tools_testing;  // NOLINT

constexpr int kFiles = 5;  // a.txt, sub/b.bin, sub/deep/c.txt, .hidden, empty.txt

TCheckResult TestArchive(const std::string& archive, const std::vector<std::string>& passwords = {},
                         const TFormatTable& formats = AllFormats()) {
  TZipCheck check(formats);
  check.SetArchiveFile(archive);
  check.SetPasswords(passwords);
  return check.Test();
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
    MakeTree(tmp.path() / "src");
  }
  std::string Zip(const std::string& name, const std::string& flags) {
    EXPECT_EQ(RunShell("zip -qr " + flags + " ../" + name + " .", tmp.path() / "src").status, 0);
    return tmp / name;
  }
  // An archive under the password "right" that refuses "wrong" and the empty password, which
  // the test tries first, at every entry's check byte.
  std::string Locked(const std::string& name) {
    EXPECT_TRUE(testing::MakeRefusingArchive("zip -qr -P right ../" + name + " .", tmp.path() / "src",
                                             tmp.path() / name));
    return tmp / name;
  }
  TempDir tmp;
};

TEST_F(ArchiveTest, GoodZipAndJarPassWithEveryEntryVerified) {
  for (const char* name : {"good.zip", "good.jar"}) {
    const std::string archive = Zip(name, "");
    const auto before = TreeOf(tmp.path());
    const TCheckResult r = TestArchive(archive);
    EXPECT_TRUE(r.NoErrors()) << name;
    EXPECT_EQ(r.selected, kFiles) << name;
    EXPECT_EQ(r.verified, kFiles) << name;
    EXPECT_TRUE(r.checksums) << name;
    EXPECT_TRUE(r.problems.empty()) << name;
    EXPECT_EQ(TreeOf(tmp.path()), before) << name << ": a test writes nothing";
  }
}

TEST_F(ArchiveTest, AFlippedByteInAnyEntryFailsThatEntryByName) {
  for (const char* flags : {"-0", "-9"}) {
    const std::string good = Zip(std::string("flip") + flags + ".zip", flags);
    for (const EntryData& entry : LocalEntries(good)) {
      if (entry.compressed_size == 0) continue;
      const std::string damaged = tmp / "damaged.zip";
      fs::copy_file(good, damaged, fs::copy_options::overwrite_existing);
      FlipByte(damaged, entry.data_start + entry.compressed_size / 2);

      std::vector<std::pair<std::string, bool>> statuses;
      TZipCheck check(AllFormats());
      check.SetArchiveFile(damaged);
      check.OnStatus = [&](TComponent&, const std::string& name, bool passed) { statuses.emplace_back(name, passed); };
      const TCheckResult r = check.Test();
      SCOPED_TRACE(std::string(flags) + " " + entry.name);
      EXPECT_FALSE(r.NoErrors());
      EXPECT_EQ(r.failed, 1);
      EXPECT_EQ(r.verified, r.selected - 1);
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].name, entry.name);
      // One verdict per entry, the damaged one false.
      EXPECT_EQ(static_cast<int>(statuses.size()), r.selected);
      for (const auto& [name, passed] : statuses) EXPECT_EQ(passed, name != entry.name) << name;
    }
  }
}

TEST_F(ArchiveTest, EntriesLeftUndecodedAreNeverNoErrors) {
  const std::string locked = Locked("locked.zip");
  const std::string plain = Zip("plain.zip", "");
  const std::string unsupported = tmp / "unsupported.zip";
  fs::copy_file(plain, unsupported);
  SetMethod(unsupported, "a.txt", 97);
  const std::string cut = tmp / "cut.zip";
  fs::copy_file(plain, cut);
  fs::resize_file(cut, fs::file_size(cut) - 30);

  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::string> passwords;
  };
  const Case cases[] = {
      {"no password", locked, {}},
      {"wrong password", locked, {"wrong"}},
      {"unsupported method", unsupported, {}},
      {"end of the directory cut off", cut, {}},
  };
  for (const Case& c : cases) {
    const TCheckResult r = TestArchive(c.archive, c.passwords);
    EXPECT_FALSE(r.NoErrors()) << c.what;
    EXPECT_FALSE(r.problems.empty()) << c.what;
  }
  // The entry that could not be decoded still gets its one verdict.
  std::vector<std::pair<std::string, bool>> statuses;
  TZipCheck check(AllFormats());
  check.SetArchiveFile(unsupported);
  check.OnStatus = [&](TComponent&, const std::string& name, bool passed) { statuses.emplace_back(name, passed); };
  check.Test();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), std::pair<std::string, bool>("a.txt", false)), 1);
  EXPECT_EQ(static_cast<int>(statuses.size()), kFiles);

  const TCheckResult unlocked = TestArchive(locked, {"right"});
  EXPECT_TRUE(unlocked.NoErrors());
  EXPECT_EQ(unlocked.verified, kFiles);
}

TEST_F(ArchiveTest, APasswordTypedDuringTheTestIsKept) {
  const std::string locked = Locked("locked.zip");
  TZipCheck check(AllFormats());
  check.SetArchiveFile(locked);
  int asked = 0;
  check.OnGetPassword = [&](TComponent&, const std::string&, std::string& password, bool&) {
    ++asked;
    password = "right";
  };
  EXPECT_TRUE(check.Test().NoErrors());
  EXPECT_EQ(asked, 1);
  EXPECT_NE(std::find(check.Passwords().begin(), check.Passwords().end(), "right"), check.Passwords().end());
}

TEST_F(ArchiveTest, ATypeWhoseRowHasNoExtractorIsNotTestable) {
  const std::string archive = Zip("good.zip", "");
  TFormatRow without_extractor = zip::kZipFormat;
  without_extractor.make_extractor = nullptr;
  const TFormatTable formats({&without_extractor});
  EXPECT_FALSE(TZipCheck::Testable(formats, atZip));
  EXPECT_TRUE(TZipCheck::Testable(AllFormats(), atZip));
  EXPECT_TRUE(TZipCheck::Testable(AllFormats(), atJar));

  const TCheckResult r = TestArchive(archive, {}, formats);
  EXPECT_FALSE(r.testable);
  EXPECT_FALSE(r.NoErrors());
  ASSERT_EQ(r.problems.size(), 1u);
  EXPECT_EQ(r.problems[0].code, kMsgInvalidArchiveType);
}

}  // namespace
}  // namespace orvix::tools
