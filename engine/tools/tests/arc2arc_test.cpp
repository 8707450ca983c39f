// Conversion: ZIP to JAR and back keeps every file, folder and dotfile byte for byte under the
// exact target name; an encrypted source needs an explicit choice; and a conversion that fails
// for any reason leaves an existing target exactly as it was, with nothing left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "engine/core/class_tree.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "engine/tools/arc2arc.h"
#include "engine/tools/tests/tools_support.h"
#include "tests/support/shell.h"
#include "tests/support/wrong_password.h"

namespace orvix::tools {
namespace {

namespace fs = std::filesystem;
using testing::RunShell;
using testing::TempDir;
using namespace tools_testing;  // NOLINT

TConvertSummary ConvertArchive(const std::string& source, const std::string& target, TArcType type,
                               const std::function<void(TArc2Arc&)>& setup = {}) {
  TArc2Arc convert(AllFormats());
  convert.SetArchiveFile(source);
  convert.SetNewArchive(target);
  convert.SetOutArcType(type);
  if (setup) setup(convert);
  return convert.Convert();
}

bool AnyEncrypted(const std::string& archive) {
  TZezAV reader(AllFormats());
  reader.SetArchiveFile(archive);
  reader.SetFileSpec({"*"});
  bool encrypted = false;
  reader.OnRead = [&](TComponent&, int64_t, int) { encrypted = encrypted || reader.EntryEncrypted(); };
  reader.Activate();
  return encrypted;
}

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("zip")) GTEST_SKIP() << "zip is not installed";
    MakeTree(tmp.path() / "src");
    ASSERT_EQ(RunShell("zip -qr ../plain.zip .", tmp.path() / "src").status, 0);
    ASSERT_TRUE(testing::MakeRefusingArchive("zip -qr -P right ../locked.zip .", tmp.path() / "src",
                                             tmp.path() / "locked.zip"));
  }
  // What is beside the targets, less the sources: no private folder may stay behind.
  std::set<std::string> Leftovers() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp.path() / "out")) names.insert(entry.path().filename());
    return names;
  }
  TempDir tmp;
};

TEST_F(Conversion, ZipToJarAndBackIsByteExactUnderTheExactName) {
  fs::create_directories(tmp.path() / "out");
  // No extension: the name is kept as it is, no writer adds one.
  const std::string jar = tmp / "out/as-jar";
  TConvertSummary to_jar = ConvertArchive(tmp / "plain.zip", jar, atJar);
  ASSERT_TRUE(to_jar.committed) << to_jar.error;
  EXPECT_EQ(to_jar.target, jar);
  EXPECT_EQ(to_jar.converted, 5);
  EXPECT_TRUE(to_jar.integrity_checked);
  EXPECT_TRUE(to_jar.integrity.NoErrors());

  const std::string zip = tmp / "out/back.zip";
  TConvertSummary back = ConvertArchive(jar, zip, atZip);
  ASSERT_TRUE(back.committed) << back.error;
  EXPECT_EQ(Leftovers(), (std::set<std::string>{"as-jar", "back.zip"}));

  ASSERT_GT(ExtractAll(zip, tmp.path() / "x"), 0);
  EXPECT_EQ(TreeOf(tmp.path() / "x"), TreeOf(tmp.path() / "src"));
}

TEST_F(Conversion, AnEncryptedSourceNeedsAnExplicitChoice) {
  fs::create_directories(tmp.path() / "out");
  const std::string target = tmp / "out/t.zip";

  TConvertSummary refused = ConvertArchive(tmp / "locked.zip", target, atZip,
                                           [](TArc2Arc& c) { c.SetPasswords({"right"}); });
  EXPECT_FALSE(refused.committed);
  EXPECT_EQ(refused.error, kMsgPasswordProtected);
  EXPECT_TRUE(Leftovers().empty());

  TConvertSummary protected_target = ConvertArchive(tmp / "locked.zip", target, atZip, [](TArc2Arc& c) {
    c.SetPasswords({"right"});
    c.SetTargetPassword("new one");
  });
  ASSERT_TRUE(protected_target.committed) << protected_target.error;
  EXPECT_TRUE(protected_target.integrity.NoErrors());
  EXPECT_TRUE(AnyEncrypted(target));
  EXPECT_GT(ExtractAll(target, tmp.path() / "x", "new one"), 0);
  EXPECT_EQ(TreeOf(tmp.path() / "x"), TreeOf(tmp.path() / "src"));

  fs::remove(target);
  TConvertSummary clear = ConvertArchive(tmp / "locked.zip", target, atZip, [](TArc2Arc& c) {
    c.SetPasswords({"right"});
    c.SetAllowCleartext(true);
  });
  ASSERT_TRUE(clear.committed) << clear.error;
  EXPECT_FALSE(AnyEncrypted(target));
}

TEST_F(Conversion, AFailedConversionLeavesAnExistingTargetUntouched) {
  fs::create_directories(tmp.path() / "out");
  const std::string target = tmp / "out/keep.zip";
  const std::string old_bytes = "an older archive of the user's";

  const std::string damaged = tmp / "damaged.zip";
  fs::copy_file(tmp / "plain.zip", damaged);
  const EntryData first = LocalEntries(damaged).front();
  FlipByte(damaged, first.data_start + first.compressed_size / 2);
  fs::create_hard_link(tmp / "plain.zip", tmp / "out/link-to-source.zip");

  struct Case {
    const char* what;
    std::string source;
    std::string target;
    std::function<void(TArc2Arc&)> setup;
    int error;
  };
  const auto replace = [](TArc2Arc& c) {
    c.OnFileExists = [](TComponent&, const std::string&, TDateTime, TOverwriteMode& mode) { mode = omOverwrite; };
  };
  const Case cases[] = {
      {"a damaged entry", damaged, target, replace, kMsgSkippedFile},
      {"an encrypted source without a choice", tmp / "locked.zip", target,
       [&](TArc2Arc& c) {
         replace(c);
         c.SetPasswords({"right"});
       },
       kMsgPasswordProtected},
      {"a wrong password", tmp / "locked.zip", target,
       [&](TArc2Arc& c) {
         replace(c);
         c.SetPasswords({"wrong"});
         c.SetAllowCleartext(true);
       },
       kMsgSkippedFile},
      {"no answer about the existing target", tmp / "plain.zip", target, {}, kMsgSkippedFile},
      {"the source itself under another name", tmp / "plain.zip", tmp / "out/link-to-source.zip", replace,
       kMsgSameInputOutput},
      {"adding to a file that is no ZIP", tmp / "plain.zip", target,
       [](TArc2Arc& c) { c.SetOutArcMethod(amAddToArc); }, kMsgInvalidArchiveType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(target, old_bytes);
    const auto before = TreeOf(tmp.path() / "out");
    const TConvertSummary summary = ConvertArchive(c.source, c.target, atZip, c.setup);
    EXPECT_FALSE(summary.committed);
    EXPECT_EQ(summary.error, c.error);
    EXPECT_EQ(TreeOf(tmp.path() / "out"), before);
  }

  // The same conversion with the source intact replaces the target.
  const TConvertSummary done = ConvertArchive(tmp / "plain.zip", target, atZip, replace);
  ASSERT_TRUE(done.committed) << done.error;
  EXPECT_NE(TreeOf(tmp.path() / "out")["keep.zip"], old_bytes);
}

TEST_F(Conversion, AddingToAnExistingTargetKeepsItsEntries) {
  fs::create_directories(tmp.path() / "old");
  testing::WriteFile(tmp / "old/old.txt", "from before");
  fs::create_directories(tmp.path() / "out");
  ASSERT_EQ(RunShell("zip -q ../out/t.zip old.txt", tmp.path() / "old").status, 0);

  const TConvertSummary summary = ConvertArchive(tmp / "plain.zip", tmp / "out/t.zip", atZip,
                                                 [](TArc2Arc& c) { c.SetOutArcMethod(amAddToArc); });
  ASSERT_TRUE(summary.committed) << summary.error;
  EXPECT_TRUE(summary.integrity.NoErrors());
  EXPECT_EQ(Leftovers(), (std::set<std::string>{"t.zip"}));
  ASSERT_GT(ExtractAll(tmp / "out/t.zip", tmp.path() / "x"), 0);
  auto expected = TreeOf(tmp.path() / "src");
  expected["old.txt"] = "from before";
  EXPECT_EQ(TreeOf(tmp.path() / "x"), expected);
}

TEST_F(Conversion, PartialOutputIsAllowedOnlyWhenAskedAndListsWhatWasLeftOut) {
  fs::create_directories(tmp.path() / "out");
  const std::string unsupported = tmp / "unsupported.zip";
  fs::copy_file(tmp / "plain.zip", unsupported);
  SetMethod(unsupported, "a.txt", 97);
  const std::string target = tmp / "out/part.zip";

  EXPECT_FALSE(ConvertArchive(unsupported, target, atZip).committed);
  EXPECT_FALSE(fs::exists(target));

  const TConvertSummary partial =
      ConvertArchive(unsupported, target, atZip, [](TArc2Arc& c) { c.SetAllowPartial(true); });
  ASSERT_TRUE(partial.committed) << partial.error;
  ASSERT_FALSE(partial.skipped.empty());
  EXPECT_EQ(partial.skipped[0].name, "a.txt");
  EXPECT_EQ(partial.skipped[0].code, kMsgUnsupportedMethod);
  EXPECT_EQ(partial.converted, 4);
}

TEST_F(Conversion, ALinkThatBecomesACopyIsListedAsNotCarriedOver) {
  fs::create_directories(tmp.path() / "linked");
  testing::WriteFile(tmp / "linked/file.txt", "target text");
  fs::create_symlink("file.txt", tmp.path() / "linked/link.txt");
  ASSERT_EQ(RunShell("zip -qry ../linked.zip .", tmp.path() / "linked").status, 0);
  fs::create_directories(tmp.path() / "out");

  const TConvertSummary summary = ConvertArchive(tmp / "linked.zip", tmp / "out/t.zip", atZip);
  ASSERT_TRUE(summary.committed) << summary.error;
  ASSERT_EQ(summary.not_carried.size(), 1u);
  EXPECT_NE(summary.not_carried[0].find("links"), std::string::npos);
  ASSERT_GT(ExtractAll(tmp / "out/t.zip", tmp.path() / "x"), 0);
  EXPECT_EQ(TreeOf(tmp.path() / "x")["link.txt"], "target text");
}

std::string ArchiveCommentOf(const std::string& archive) {
  TZezAV reader(AllFormats());
  reader.SetArchiveFile(archive);
  reader.SetFileSpec({"*"});
  reader.OnRead = [](TComponent&, int64_t, int) {};
  reader.Activate();
  return reader.ArchiveComment();
}

// The source's archive comment goes into a target that keeps one, and is listed as not carried
// over by one that does not.
TEST_F(Conversion, TheArchiveCommentIsCarriedOrListedAsNotCarriedOver) {
  const char* make = "printf 'release notes\\nline two\\n' | zip -qr -z ../commented.zip .";
  ASSERT_EQ(RunShell(make, tmp.path() / "src").status, 0);
  const std::string source = tmp / "commented.zip";
  const std::string comment = ArchiveCommentOf(source);
  ASSERT_NE(comment.find("line two"), std::string::npos);
  fs::create_directories(tmp.path() / "out");

  struct Case {
    TArcType type;
    const char* name;
    bool keeps_comment;
  };
  for (const Case& c : {Case{atZip, "t.zip", true}, Case{atJar, "t.jar", true}, Case{atLha, "t.lzh", false}}) {
    SCOPED_TRACE(c.name);
    const std::string target = tmp / (std::string("out/") + c.name);
    const TConvertSummary summary = ConvertArchive(source, target, c.type);
    ASSERT_TRUE(summary.committed) << summary.error;
    const bool listed = std::find(summary.not_carried.begin(), summary.not_carried.end(), "archive comment") !=
                        summary.not_carried.end();
    EXPECT_EQ(listed, !c.keeps_comment);
    if (c.keeps_comment) {
      EXPECT_EQ(ArchiveCommentOf(target), comment);
    }
  }
}

}  // namespace
}  // namespace orvix::tools
