// TLha: what it writes comes back exactly through TUnLha and passes lhasa, lsar and jlha; kept
// entries survive updates at every header level, also under a new name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/formats/lha/lha_headers.h"
#include "engine/formats/lha/lha_writer.h"
#include "engine/formats/lha/tests/lha_extract_support.h"
#include "platform/file.h"
#include "tests/support/shell.h"

namespace orvix::lha {
namespace {

namespace fs = std::filesystem;
using namespace orvix::lha::testing;  // NOLINT
using orvix::testing::ReadFileBytes;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using orvix::testing::WriteFile;

bool HaveTool(const std::string& tool) { return RunShell("command -v " + tool + " >/dev/null 2>&1").status == 0; }

std::string Text(std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) s += "entry " + std::to_string(i % 997) + " of the writer's text\n";
  s.resize(size);
  return s;
}

std::string Random(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  std::mt19937 rng(seed);
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (const std::string& rel : TreeOf(root)) {
    if (rel.back() == '@') {
      out[rel] = fs::read_symlink(root / rel.substr(0, rel.size() - 1)).string();
    } else if (rel.back() != '/') {
      const std::string bytes = ReadText(root / rel);
      out[rel] = std::to_string(bytes.size()) + ":" + std::to_string(Crc32(bytes.data(), bytes.size()));
    } else {
      out[rel] = "";
    }
  }
  return out;
}

// The method ids of an archive's entries, by name.
std::map<std::string, std::string> Methods(const std::string& archive) {
  platform::File file = platform::File::OpenRead(archive);
  FileSource source(file);
  std::map<std::string, std::string> out;
  LhaHeader h;
  for (int64_t pos = 0; ReadLhaHeader(source, pos, h) == LhaRead::kOk; pos = h.NextPosition())
    out[h.directory + h.name] = std::string(h.method, 5);
  return out;
}

struct Written {
  int stored = 0;
  std::vector<int> codes;
};

Written Write(const std::string& archive, const std::vector<std::string>& masks,
              const std::function<void(TLha&)>& setup = {}) {
  Written w;
  TLha lha(LhaOnlyTable());
  lha.SetArchiveFile(archive);
  lha.SetFileSpec(masks);
  lha.SetStoreEmptySubDirs(true);
  lha.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    w.codes.push_back(code);
  };
  if (setup) setup(lha);
  w.stored = lha.Compress();
  return w;
}

class LhaWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = dir_.path() / "src";
    fs::create_directories(src_ / "docs/empty");
    WriteFile((src_ / "docs/readme.txt").string(), Text(300000));
    WriteFile((src_ / "docs/noise.bin").string(), Random(70000, 3));
    WriteFile((src_ / "docs/small.txt").string(), "tiny");
    WriteFile((src_ / "docs/empty.dat").string(), "");
    WriteFile((src_ / "docs/grüße.txt").string(), Text(1000));
    WriteFile((src_ / "run.sh").string(), "#!/bin/sh\necho hi\n");
    ::chmod((src_ / "run.sh").c_str(), 0750);
    fs::create_symlink("docs", src_ / "link");  // a link to a folder is kept as a link
  }

  TempDir dir_;
  fs::path src_;
};

TEST_F(LhaWriter, EveryMethodRoundTripsAndPassesThePeers) {
  for (TCompressMethod method : {cmFrozen5, cmFrozen6, cmStore}) {
    SCOPED_TRACE(static_cast<int>(method));
    const std::string archive = dir_ / ("m" + std::to_string(method) + ".lzh");
    const Written w = Write(archive, {(src_ / "*").string()}, [&](TLha& l) { l.SetCompressMethod(method); });
    EXPECT_GT(w.stored, 0);
    EXPECT_TRUE(w.codes.empty());

    TempDir out;
    const ExtractRun r = RunExtract(archive, out.path().string());
    EXPECT_EQ(r.failed, 0) << r.Codes();
    EXPECT_EQ(Contents(out.path()), Contents(src_));
    EXPECT_EQ(fs::status(out.path() / "run.sh").permissions() & fs::perms::all, fs::perms(0750));

    const std::map<std::string, std::string> methods = Methods(archive);
    const std::string packed = method == cmFrozen5 ? "-lh5-" : method == cmFrozen6 ? "-lh6-" : "-lh0-";
    EXPECT_EQ(methods.at("docs\xFFreadme.txt"), packed);
    EXPECT_EQ(methods.at("docs\xFFnoise.bin"), "-lh0-");  // random bytes do not get smaller
    EXPECT_EQ(methods.at("docs\xFF" "empty.dat"), "-lh0-");
    EXPECT_EQ(methods.at("docs\xFF" "empty\xFF"), "-lhd-");

    if (HaveTool("lhasa")) {
      EXPECT_EQ(RunShell("lhasa tq '" + archive + "' >/dev/null 2>&1").status, 0);
      EXPECT_NE(RunShell("lhasa l '" + archive + "'").out.find(" 8 files"), std::string::npos);
    }
    if (HaveTool("lsar")) {
      EXPECT_EQ(RunShell("lsar -t '" + archive + "' >/dev/null 2>&1").status, 0);
    }
    if (HaveTool("jlha")) {
      EXPECT_EQ(RunShell("jlha t '" + archive + "' 2>&1 | grep -qi -e error -e fail").status, 1);
    }
    if (HaveTool("lhasa")) {
      TempDir theirs;
      ASSERT_EQ(RunShell("lhasa xq '" + archive + "' >/dev/null 2>&1", theirs.path()).status, 0);
      EXPECT_EQ(Contents(theirs.path()), Contents(src_));
    }
  }
}

TEST_F(LhaWriter, TypesToStoreAreStoredInAnyLetterCase) {
  const std::string archive = dir_ / "types.lha";
  Write(archive, {(src_ / "*").string()}, [](TLha& l) {
    l.SetCompressMethod(cmFrozen5);
    l.SetStoreFilesOfType({".TXT"});
  });
  EXPECT_EQ(Methods(archive).at("docs\xFFreadme.txt"), "-lh0-");
  EXPECT_EQ(RunExtract(archive, "").failed, 0);
}

// jlha's archives at each level, updated: an entry deleted, a file added, and a kept entry
// renamed (the file under its name is a different one) inside its own kind of header.
TEST_F(LhaWriter, UpdatesKeepJlhaEntriesAtEveryLevelAlsoRenamed) {
  if (!HaveTool("jlha")) GTEST_SKIP() << "jlha is not installed";
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    TempDir work;
    fs::create_directories(work.path() / "docs");
    WriteFile(work / "docs/b.txt", Text(5000));
    WriteFile(work / "docs/gone.txt", "delete me");
    WriteFile(work / "a.txt", Text(20000));
    const std::string archive = work / "old.lzh";
    ASSERT_EQ(RunShell("jlha a" + std::to_string(level) + "q old.lzh a.txt docs >/dev/null 2>&1", work.path()).status, 0);

    Written d = Write(archive, {"docs/gone.txt"}, [](TLha& l) { l.SetSwitch(swDelete); });
    EXPECT_EQ(d.stored, 1);
    WriteFile(work / "docs/b.txt", "a different b");
    Written a = Write(archive, {(work.path() / "docs/b.txt").string()}, [&](TLha& l) {
      l.SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
      l.SetDefaultDir(work.path().string());
      l.OnReplaceFile = [](TComponent&, const std::string&, const std::string&, TDateTime, TDateTime, int64_t, int64_t,
                           int, int, bool& replace) { replace = false; };
      l.OnRenameDupeFile = [](TComponent&, const std::string&, std::string& name, bool& rename) {
        name = "docs/old-b.txt";
        rename = true;
      };
    });
    EXPECT_EQ(a.stored, 1);
    EXPECT_TRUE(a.codes.empty()) << a.codes.front();

    TempDir out;
    const ExtractRun r = RunExtract(archive, out.path().string());
    EXPECT_EQ(r.failed, 0) << r.Codes();
    const auto tree = Contents(out.path());
    EXPECT_EQ(ReadText(out.path() / "docs/b.txt"), "a different b");
    EXPECT_EQ(ReadText(out.path() / "docs/old-b.txt"), Text(5000));
    EXPECT_EQ(ReadText(out.path() / "a.txt"), Text(20000));
    EXPECT_EQ(tree.count("docs/gone.txt"), 0u);
    if (HaveTool("lhasa")) {
      EXPECT_EQ(RunShell("lhasa tq '" + archive + "' >/dev/null 2>&1").status, 0);
      const std::string listed = RunShell("lhasa l '" + archive + "'").out;
      // lhasa stops quietly at a header it does not accept: every entry must be listed.
      EXPECT_NE(listed.find("old-b.txt"), std::string::npos) << listed;
      EXPECT_NE(listed.find("docs/b.txt"), std::string::npos) << listed;
    }
  }
}

// Every old header is read before anything is written: an archive cut inside a header is not
// updated (the entries behind the cut would be lost), while zeros after the last header are
// padding, not damage.
TEST_F(LhaWriter, UpdatesRefuseADamagedArchiveButNotTrailingZeros) {
  const std::string archive = dir_ / "cut.lzh";
  ASSERT_GT(Write(archive, {(src_ / "*").string()}).stored, 0);
  std::vector<uint8_t> bytes = ReadFileBytes(archive);
  {
    platform::File file = platform::File::OpenRead(archive);
    FileSource source(file);
    LhaHeader first;
    ASSERT_EQ(ReadLhaHeader(source, 0, first), LhaRead::kOk);
    bytes.resize(static_cast<std::size_t>(first.NextPosition() + 10));  // into the second header
  }
  WriteFile(archive, std::string(bytes.begin(), bytes.end()));
  WriteFile(dir_ / "new.txt", "new");
  const Written refused = Write(archive, {dir_ / "new.txt"});
  EXPECT_EQ(refused.stored, 0);
  EXPECT_NE(std::find(refused.codes.begin(), refused.codes.end(), kMsgHeaderNotFound), refused.codes.end());
  EXPECT_EQ(ReadFileBytes(archive), bytes);

  const std::string padded = dir_ / "padded.lzh";
  ASSERT_GT(Write(padded, {(src_ / "run.sh").string()}).stored, 0);
  std::vector<uint8_t> padded_bytes = ReadFileBytes(padded);
  padded_bytes.resize(padded_bytes.size() + 512, 0);
  WriteFile(padded, std::string(padded_bytes.begin(), padded_bytes.end()));
  const Written added = Write(padded, {dir_ / "new.txt"});
  EXPECT_EQ(added.stored, 1);
  EXPECT_TRUE(added.codes.empty());
  TempDir out;
  EXPECT_EQ(RunExtract(padded, out.path().string()).failed, 0);
  EXPECT_EQ(ReadText(out.path() / "new.txt"), "new");
  EXPECT_EQ(ReadText(out.path() / "run.sh"), "#!/bin/sh\necho hi\n");
}

}  // namespace
}  // namespace orvix::lha
