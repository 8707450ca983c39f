// Editing an archive's comments: only the directory changes, peers read the new comments, an
// edit that changes nothing leaves the file alone, and an archive that cannot be read whole or
// that another program changed meanwhile is never rewritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_writer_support.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using namespace orvix::zip::testing;  // NOLINT

std::string Bytes(const fs::path& path) {
  const auto b = ReadFileBytes(path.string());
  return std::string(b.begin(), b.end());
}

struct Fixture {
  TempDir tmp;
  fs::path zip = tmp.path() / "c.zip";
  Fixture() {
    WriteFile(tmp / "a.txt", Text(5000));
    WriteFile(tmp / "b.txt", "bee\n");
    RunShell("zip -q c.zip a.txt b.txt", tmp.path());
  }
};

TEST(ZipCommentEdit, NewCommentsReachPeersAndTheEntriesStayByteForByte) {
  if (!HaveTool("zip") || !HaveTool("python3")) GTEST_SKIP() << "zip or python3 missing";
  Fixture f;
  const std::string before = Bytes(f.zip);
  RecordingZip z(f.zip.string());
  ASSERT_EQ(z->BeginCommentEdit(), 2);
  std::string name, comment;
  ASSERT_TRUE(z->GetEntryComment(1, name, comment));
  EXPECT_EQ(name, "b.txt");
  EXPECT_EQ(comment, "");
  EXPECT_FALSE(z->GetEntryComment(2, name, comment));
  z->SetEntryComment(1, "about b");
  z->SetArchiveComment("the whole archive");
  EXPECT_TRUE(z->EndCommentEdit());

  const std::string after = Bytes(f.zip);
  const std::size_t directory = before.find(std::string("PK\x01\x02", 4));
  EXPECT_EQ(after.substr(0, directory), before.substr(0, directory));
  const auto read = RunShell(
      "python3 -c 'import zipfile; z=zipfile.ZipFile(\"c.zip\"); print(z.comment.decode(), "
      "[i.comment.decode() for i in "
      "z.infolist()], z.testzip())'",
      f.tmp.path());
  EXPECT_EQ(read.out, "the whole archive ['', 'about b'] None\n");
  if (HaveTool("unzip")) {
    EXPECT_EQ(RunShell("unzip -tq c.zip >/dev/null", f.tmp.path()).status, 0);
  }
  EXPECT_TRUE(z.codes.empty());
}

TEST(ZipCommentEdit, UnchangedCommentsLeaveTheFileAlone) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip missing";
  Fixture f;
  RunShell("echo 'old' | zip -qz c.zip", f.tmp.path());
  const std::string before = Bytes(f.zip);
  const auto time = fs::last_write_time(f.zip);
  RecordingZip z(f.zip.string());
  ASSERT_EQ(z->BeginCommentEdit(), 2);
  EXPECT_EQ(z->GetArchiveComment(), "old");
  z->SetEntryComment(0, "");
  z->SetArchiveComment("old");
  EXPECT_TRUE(z->EndCommentEdit());
  EXPECT_TRUE(Bytes(f.zip) == before);
  EXPECT_EQ(fs::last_write_time(f.zip), time);
}

// A directory that cannot be read whole, and an archive rewritten by someone else after the
// edit began: nothing is written.
TEST(ZipCommentEdit, RefusesWhatItCannotRewriteSafely) {
  if (!HaveTool("zip")) GTEST_SKIP() << "zip missing";
  Fixture f;
  std::string bytes = Bytes(f.zip);
  const std::size_t directory = bytes.find(std::string("PK\x01\x02", 4));
  const fs::path cut = f.tmp.path() / "cut.zip";
  WriteFile(cut.string(), bytes.substr(0, directory + 10));
  RecordingZip broken(cut.string());
  EXPECT_EQ(broken->BeginCommentEdit(), 0);
  EXPECT_FALSE(broken.codes.empty());
  EXPECT_FALSE(broken->EndCommentEdit());
  EXPECT_EQ(Bytes(cut), bytes.substr(0, directory + 10));

  RecordingZip z(f.zip.string());
  ASSERT_EQ(z->BeginCommentEdit(), 2);
  z->SetArchiveComment("mine");
  RunShell("echo theirs | zip -qz c.zip", f.tmp.path());  // another program's update
  const std::string theirs = Bytes(f.zip);
  EXPECT_FALSE(z->EndCommentEdit());
  EXPECT_EQ(Bytes(f.zip), theirs);
  EXPECT_FALSE(z.codes.empty());
}

}  // namespace
}  // namespace orvix::zip
