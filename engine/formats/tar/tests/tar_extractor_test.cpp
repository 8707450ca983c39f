// Extracting TAR archives: what GNU tar and bsdtar write (gnu, ustar, pax; long names, links,
// sparse files, modes and times) comes out exactly as it went in; a tar cut short fails the
// member it cuts; the corpus extracts as bsdtar extracts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/messages.h"
#include "engine/formats/tar/tar_extractor.h"
#include "engine/formats/tar/tar_format.h"
#include "tests/support/shell.h"
#include "tests/support/tree_snapshot.h"

namespace orvix {
namespace {

using testing::RunShell;
using testing::TempDir;

const TFormatTable& Tar() {
  static const TFormatTable table({&tar::kTarFormat});
  return table;
}

struct Result {
  int done = 0, failed = 0, skipped = 0;
  std::vector<int> errors;
};

Result ExtractTar(const std::string& archive, const std::string& dir, TExtractOutput output = eoDisk) {
  tar::TUnTar x(Tar());
  x.SetArchiveFile(archive);
  x.SetExtractDir(dir);
  x.FileSpec() = {"*"};
  x.SetUseStoredDirs(true);
  x.SetCreateStoredDirs(true);
  x.SetConfirmOverwrites(false);
  x.SetOverwriteMode(omOverwrite);
  Result r;
  x.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    r.errors.push_back(code);
  };
  x.ExtractTo(output);
  r.done = x.DoneCount();
  r.failed = x.FailedCount();
  r.skipped = x.SkippedCount();
  return r;
}

// A tree with what tar archives carry: a name past 100 bytes, a script and a private file with
// their modes, an empty file and folder, links of both kinds, a sparse file, a file of 300 KB,
// fixed times everywhere.
const char* kMakeTree =
    "mkdir -p src/deep/" "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" " src/empty && cd src && "
    "printf 'hello\\n' > 'deep/nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn/"
    "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff.txt' && "
    "printf '#!/bin/sh\\necho hi\\n' > run.sh && chmod 755 run.sh && "
    "printf 'secret' > private && chmod 600 private && : > empty.txt && "
    "ln -s run.sh link && ln private hard && "
    "head -c 300000 /dev/urandom > big.bin && "
    "truncate -s 3M sparse.img && printf 'middle' | dd of=sparse.img bs=1 seek=1500000 conv=notrunc 2>/dev/null && "
    "printf 'end' | dd of=sparse.img bs=1 seek=3145725 conv=notrunc 2>/dev/null && "
    "find . ! -type l -exec touch -d '2021-03-04 05:06:07' {} + && touch -h -d '2021-03-04 05:06:07' link";

TEST(TarExtractor, ArchivesFromTarAndBsdtarComeOutAsTheyWentIn) {
  TempDir dir;
  ASSERT_EQ(RunShell(kMakeTree, dir.path()).status, 0);
  const std::string want = testing::TreeSnapshot(dir / "src");
  struct Case {
    const char* name;
    const char* command;  // run in src/, writes ../<name>
  } cases[] = {
      {"gnu.tar", "tar --format=gnu --sparse -cf ../gnu.tar ."},
      {"oldgnu.tar", "tar --format=oldgnu --sparse -cf ../oldgnu.tar ."},
      {"pax.tar", "tar --format=pax --sparse -cf ../pax.tar ."},
      {"pax01.tar", "tar --format=pax --sparse --sparse-version=0.1 -cf ../pax01.tar ."},
      {"pax00.tar", "tar --format=pax --sparse --sparse-version=0.0 -cf ../pax00.tar ."},
      {"bsd.tar", "bsdtar -cf ../bsd.tar ."},
      {"bsdpax.tar", "bsdtar --format=pax -cf ../bsdpax.tar ."},
      {"bsdgnu.tar", "bsdtar --format=gnutar -cf ../bsdgnu.tar ."},
  };
  for (const Case& c : cases) {
    const std::string tool = std::string(c.command).substr(0, std::string(c.command).find(' '));
    if (RunShell("command -v " + tool + " > /dev/null").status != 0) continue;
    ASSERT_EQ(RunShell(c.command, dir.path() / "src").status, 0) << c.name;
    const std::string out = dir / (std::string(c.name) + ".out");
    std::filesystem::create_directory(out);
    const Result r = ExtractTar(dir / c.name, out);
    EXPECT_TRUE(r.errors.empty()) << c.name << " first error " << (r.errors.empty() ? 0 : r.errors[0]);
    EXPECT_EQ(r.failed + r.skipped, 0) << c.name;
    EXPECT_EQ(testing::TreeSnapshot(out), want) << c.name;
  }
}

TEST(TarExtractor, UstarPrefixNamesAndTestMode) {
  TempDir dir;
  const std::string folder = "a/" + std::string(60, 'p') + "/" + std::string(60, 'q');
  const std::string long_path = folder + "/file.txt";  // needs the ustar prefix
  ASSERT_EQ(RunShell("mkdir -p src/" + folder + " && printf x > src/" + long_path +
                         " && tar --format=ustar -C src -cf u.tar a",
                     dir.path())
                .status,
            0);
  const Result r = ExtractTar(dir / "u.tar", dir / "out");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(testing::ReadFileBytes(dir / ("out/" + long_path)), std::vector<uint8_t>{'x'});
  // A test run reads every member and writes nothing.
  const Result t = ExtractTar(dir / "u.tar", dir / "none", eoNone);
  EXPECT_EQ(t.done, 1);
  EXPECT_TRUE(t.errors.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "none/a"));
}

TEST(TarExtractor, ATarCutShortFailsTheMemberItCuts) {
  TempDir dir;
  ASSERT_EQ(RunShell("printf abc > one && head -c 5000 /dev/urandom > two && printf z > three && "
                     "tar --format=ustar -cf whole.tar one two three",
                     dir.path())
                .status,
            0);
  // Cut inside "two"'s data (its header sits at 1024, its data at 1536).
  ASSERT_EQ(RunShell("head -c 3000 whole.tar > cut.tar", dir.path()).status, 0);
  const Result r = ExtractTar(dir / "cut.tar", dir / "out");
  EXPECT_EQ(r.done, 1);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), kMsgUnexpectedEndOfFile), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "out/one"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/two"));
  EXPECT_FALSE(std::filesystem::exists(dir / "out/three"));
}

TEST(TarExtractor, CorpusSamplesExtractAsBsdtarExtractsThem) {
  if (RunShell("command -v bsdtar > /dev/null").status != 0) GTEST_SKIP() << "bsdtar missing";
  const std::filesystem::path corpus = std::filesystem::path(ORVIX_CORPUS_DIR) / "tar";
  int compared = 0;
  for (const auto& f : std::filesystem::directory_iterator(corpus)) {
    if (f.path().extension() != ".tar") continue;
    TempDir dir;
    const std::string file = f.path().string();
    // Regular files and folders only: bsdtar makes devices and keeps links we refuse.
    const int peer = RunShell("mkdir peer && bsdtar -xf '" + file + "' -C peer 2>/dev/null", dir.path()).status;
    std::filesystem::create_directory(dir / "ours");
    const Result r = ExtractTar(file, dir / "ours");
    if (peer != 0) continue;  // damaged on purpose: it only has to be read safely
    const std::string files = "chmod -R u+rwX . && find . -type f -exec md5sum {} + | LC_ALL=C sort";
    EXPECT_EQ(RunShell(files, dir / "ours").out, RunShell(files, dir / "peer").out) << file;
    ++compared;
  }
  EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace orvix
