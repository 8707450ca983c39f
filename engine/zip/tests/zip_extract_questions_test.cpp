// The questions of an extraction: existing targets (OverwriteMode, ConfirmOverwrites,
// OnFileExists) and passwords (saved ones, prompts, one refusal for the whole run).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/messages.h"
#include "engine/core/stream32.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"
#include "tests/support/zip_builder.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::MakeRefusingArchive;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;
using orvix::testing::ZipBuilder;
using namespace orvix::zip::testing;  // NOLINT

ZipBuilder::Entry File(std::string name, std::string data) {
  ZipBuilder::Entry e{std::move(name), std::move(data)};
  e.crc = Crc32(e.data.data(), e.data.size());
  e.external_attributes = 0100644u << 16;
  return e;
}

// out/ holds "a.txt" (old) and "b.txt" (old); the archive has new a.txt, b.txt and c.txt.
struct OverwriteFixture {
  TempDir tmp;
  fs::path out = tmp.path() / "out";
  OverwriteFixture() {
    fs::create_directories(out);
    WriteFile((out / "a.txt").string(), "old");
    WriteFile((out / "b.txt").string(), "old");
    const auto bytes = ZipBuilder().AddEntry(File("a.txt", "new a")).AddEntry(File("b.txt", "new b"))
                           .AddEntry(File("c.txt", "new c")).Build();
    WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));
  }
  ExtractRun Run(const std::function<void(TUnZip&)>& setup) { return RunExtract(tmp / "a.zip", out.string(), setup); }
};

TEST(ZipExtractQuestions, SkipWithoutConfirmationExtractsNothing) {
  OverwriteFixture f;
  const ExtractRun run = f.Run([](TUnZip& u) { u.SetOverwriteMode(omSkip); });
  EXPECT_FALSE(fs::exists(f.out / "c.txt"));  // not even an entry whose target is missing
  EXPECT_EQ(ReadText(f.out / "a.txt"), "old");
  EXPECT_EQ(run.skipped, 3);
}

TEST(ZipExtractQuestions, ConfirmationWithoutHandlerKeepsExistingFiles) {
  OverwriteFixture f;
  const ExtractRun run = f.Run([](TUnZip& u) { u.SetConfirmOverwrites(true); });
  EXPECT_EQ(ReadText(f.out / "a.txt"), "old");
  EXPECT_EQ(ReadText(f.out / "c.txt"), "new c");
  EXPECT_TRUE(run.Reported(kMsgRequiredEventNotAssigned)) << run.Codes();
  EXPECT_EQ(run.done, 1);
  EXPECT_EQ(run.skipped, 2);
}

TEST(ZipExtractQuestions, HandlerRenamesAndIsAskedAgainWhileTheNewNameExists) {
  OverwriteFixture f;
  std::vector<std::string> asked;
  const ExtractRun run = f.Run([&](TUnZip& u) {
    u.SetConfirmOverwrites(true);
    u.OnFileExists = [&](TComponent&, const std::string& name, std::string& new_name, TOverwriteMode& mode) {
      asked.push_back(fs::path(name).filename().string());
      if (name.ends_with("/a.txt")) new_name = "b.txt";       // exists too: asked again for it
      if (name.ends_with("/b.txt") && asked.size() == 2) new_name = "a2.txt";
      if (asked.size() == 3) mode = omOverwrite;               // b.txt itself: same name, at once
    };
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"a.txt", "b.txt", "b.txt"}));
  EXPECT_EQ(ReadText(f.out / "a.txt"), "old");
  EXPECT_EQ(ReadText(f.out / "a2.txt"), "new a");
  EXPECT_EQ(ReadText(f.out / "b.txt"), "new b");
  EXPECT_EQ(run.done, 3) << run.Codes();
}

TEST(ZipExtractQuestions, ReadOnlyTargetIsReplacedAndAFolderIsNot) {
  OverwriteFixture f;
  fs::permissions(f.out / "a.txt", fs::perms::owner_read);
  fs::remove(f.out / "b.txt");
  fs::create_directories(f.out / "b.txt");
  const ExtractRun run = f.Run([](TUnZip& u) {
    u.SetConfirmOverwrites(true);
    u.OnFileExists = [](TComponent&, const std::string&, std::string&, TOverwriteMode&) {};
  });
  EXPECT_EQ(ReadText(f.out / "a.txt"), "new a");
  EXPECT_TRUE(fs::is_directory(f.out / "b.txt"));
  EXPECT_TRUE(run.Reported(kMsgWriteError)) << run.Codes();
}

// A rename that leaves the folder is refused like any other unsafe name.
TEST(ZipExtractQuestions, RenameOutsideTheFolderIsRefused) {
  OverwriteFixture f;
  const ExtractRun run = f.Run([&](TUnZip& u) {
    u.SetConfirmOverwrites(true);
    u.OnFileExists = [&](TComponent&, const std::string&, std::string& new_name, TOverwriteMode&) {
      new_name = (f.tmp.path() / "escaped.txt").string();
    };
  });
  EXPECT_FALSE(fs::exists(f.tmp.path() / "escaped.txt"));
  EXPECT_TRUE(run.Reported(kMsgInvalidFileName)) << run.Codes();
}

class ZipExtractPasswords : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunShell("command -v zip >/dev/null").status != 0) GTEST_SKIP() << "zip is not installed";
    fs::create_directories(tmp.path() / "src");
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) WriteFile(tmp / (std::string("src/") + name), name);
    ASSERT_TRUE(MakeRefusingArchive("zip -q -P right ../a.zip 1.txt 2.txt 3.txt", tmp.path() / "src",
                                    tmp.path() / "a.zip"));
  }
  TempDir tmp;
};

TEST_F(ZipExtractPasswords, SavedPasswordOpensEveryEntry) {
  int prompts = 0;
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "out", [&](TUnZip& u) {
    u.Passwords() = {"wrong", "right"};
    u.OnGetPassword = [&](TComponent&, const std::string&, std::string&, bool&) { ++prompts; };
  });
  EXPECT_EQ(prompts, 0);
  EXPECT_EQ(run.done, 3) << run.Codes();
  EXPECT_EQ(ReadText(tmp.path() / "out/2.txt"), "2.txt");
}

TEST_F(ZipExtractPasswords, ThreeWrongAnswersThenLaterEntriesSkippedWithoutPrompt) {
  int prompts = 0;
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "out", [&](TUnZip& u) {
    u.SetPasswordAttempts(3);
    u.OnGetPassword = [&](TComponent&, const std::string&, std::string& password, bool&) {
      ++prompts;
      password = "wrong";
    };
  });
  EXPECT_EQ(prompts, 3);
  int invalid = 0;
  for (const Report& r : run.reports) invalid += r.code == kMsgInvalidPassword;
  EXPECT_EQ(invalid, 3 + 2);  // three refused answers, then one report per skipped entry
  EXPECT_EQ(run.failed, 3);
  EXPECT_TRUE(TreeOf(tmp.path() / "out").empty());
  for (const auto& [name, pass] : run.ends) EXPECT_FALSE(pass) << name;
}

TEST_F(ZipExtractPasswords, CancelledPromptFailsTheEntryAndAsksNoMore) {
  int prompts = 0;
  const ExtractRun run = RunExtract(tmp / "a.zip", tmp / "out", [&](TUnZip& u) {
    u.OnGetPassword = [&](TComponent&, const std::string&, std::string&, bool& try_again) {
      ++prompts;
      try_again = false;
    };
  });
  EXPECT_EQ(prompts, 1);
  EXPECT_EQ(run.failed, 3);
  EXPECT_EQ(run.ends.size(), 3u);
}

}  // namespace
}  // namespace orvix::zip

namespace orvix::zip {
namespace {

// The outputs other than files: a test run only checks, a stream gets every entry in turn.
TEST(ZipExtractOutputs, TestRunAndStreams) {
  TempDir tmp;
  ZipBuilder::Entry bad = File("bad.txt", "bad");
  bad.crc ^= 1;
  const auto bytes = ZipBuilder().AddEntry(File("a.txt", "alpha")).AddEntry(bad).AddEntry(File("b.txt", "beta")).Build();
  WriteFile(tmp / "a.zip", std::string(bytes.begin(), bytes.end()));

  TUnZip unzip(ZipOnlyTable());
  unzip.SetArchiveFile(tmp / "a.zip");
  unzip.FileSpec() = {"*"};
  unzip.SetExtractDir(tmp / "out");
  std::vector<std::string> told;
  unzip.OnStreamEntry = [&](const TStreamEntryRecord& r) { told.push_back(r.name + "@" + std::to_string(r.position)); };

  unzip.ExtractTo(eoNone);
  EXPECT_EQ(unzip.DoneCount(), 2);
  EXPECT_EQ(unzip.FailedCount(), 1);
  EXPECT_FALSE(fs::exists(tmp.path() / "out"));

  unzip.ExtractTo(eoOwnStream);
  ASSERT_NE(unzip.OwnStream(), nullptr);
  std::string all(static_cast<std::size_t>(unzip.OwnStream()->GetSize()), '\0');
  unzip.OwnStream()->Seek(0, soFromBeginning);
  unzip.OwnStream()->ReadBuffer(all.data(), static_cast<int64_t>(all.size()));
  // The bad entry's bytes went out before its CRC could be checked: a stream cannot take them back.
  EXPECT_EQ(all, "alphabadbeta");
  EXPECT_EQ(told, (std::vector<std::string>{"a.txt@0", "bad.txt@5", "b.txt@8"}));
  EXPECT_EQ(unzip.FailedCount(), 1);
}

}  // namespace
}  // namespace orvix::zip
