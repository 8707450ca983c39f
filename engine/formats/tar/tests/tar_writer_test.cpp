// Writing TAR archives: what TTar writes (long names, modes, owners, exact times, times
// before 1970, empty folders) reads back in GNU tar and bsdtar with no
// warning and extracts to the same tree; a .tgz is one gzip member gzip -t accepts; the end
// is two zero blocks and a whole record; updates keep each member with its metadata blocks.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/messages.h"
#include "engine/formats/tar/tar_format.h"
#include "engine/formats/tar/tar_writer.h"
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

std::vector<int> WriteTar(const std::string& archive, const std::vector<std::string>& masks, TSwitch sw = swAdd) {
  tar::TTar w(Tar());
  std::vector<int> errors;
  w.OnError = [&](TComponent&, const std::string&, const std::string&, const std::string&, int code) {
    errors.push_back(code);
  };
  w.SetSwitch(sw);
  w.SetRecurseDirs(true);
  w.SetStoreEmptySubDirs(true);
  w.SetStoredDirNames(sdRelative);
  w.SetArchiveFile(archive);
  w.SetFileSpec(masks);
  w.Compress();
  return errors;
}

const std::string kLongFolder = "deep/" + std::string(90, 'd');
const std::string kLongFile = kLongFolder + "/" + std::string(60, 'f') + ".txt";

TEST(TarWriter, GnuTarAndBsdtarReadWhatWeWriteWithoutAWord) {
  TempDir dir;
  ASSERT_EQ(RunShell("mkdir -p 'src/" + kLongFolder + "' src/empty && cd src && printf long > '" + kLongFile +
                         "' && printf '#!/bin/sh\\n' > run.sh && chmod 750 run.sh && printf x > private && "
                         "chmod 600 private && head -c 100000 /dev/urandom > big && : > zero && "
                         "find . -exec touch -d '2022-05-06 07:08:09' {} + && touch -d '1960-02-03 04:05:06' private",
                     dir.path())
                .status,
            0);
  // Folders with files in them are not members of their own: their times are not compared.
  const std::string want = testing::TreeSnapshot(dir / "src", false);
  for (const char* name : {"out.tar", "out.tgz"}) {
    const std::string archive = dir / name;
    EXPECT_TRUE(WriteTar(archive, {dir / "src/*"}).empty()) << name;
    const bool gz = std::string(name).ends_with(".tgz");
    if (gz) {
      EXPECT_EQ(RunShell("gzip -t " + archive).status, 0);
      EXPECT_EQ(std::stoll(RunShell("gzip -dc " + archive + " | wc -c").out) % 10240, 0);
    } else {
      EXPECT_EQ(std::filesystem::file_size(archive) % 10240, 0u);
    }
    // GNU tar says nothing on stderr (a lone zero block, a bad header, an unknown keyword
    // would be said there; only its remark on every time before 1970 is silenced), and gives
    // back the tree as it was.
    const std::string gnu = dir / (std::string(name) + ".gnu");
    std::filesystem::create_directory(gnu);
    const testing::ShellResult t = RunShell("tar --warning=no-timestamp -xf '" + archive + "' -C '" + gnu + "' 2>&1");
    EXPECT_EQ(t.status, 0) << name;
    EXPECT_EQ(t.out, "") << name;
    EXPECT_EQ(testing::TreeSnapshot(gnu, false), want) << name;
    if (RunShell("command -v bsdtar > /dev/null").status == 0) {
      const std::string bsd = dir / (std::string(name) + ".bsd");
      std::filesystem::create_directory(bsd);
      const testing::ShellResult b = RunShell("bsdtar -xf '" + archive + "' -C '" + bsd + "' 2>&1");
      EXPECT_EQ(b.status, 0) << name;
      EXPECT_EQ(b.out, "") << name;
      EXPECT_EQ(testing::TreeSnapshot(bsd, false), want) << name;
    }
  }
  // The owner is the file's own: what GNU tar lists for it is what ls says.
  EXPECT_EQ(RunShell("tar -tvf out.tar run.sh | awk '{print $2}'", dir.path()).out,
            RunShell("stat -c '%U/%G' src/run.sh", dir.path()).out);
}

TEST(TarWriter, AnUpdateMovesEachMemberWithItsLongNameBlocks) {
  TempDir dir;
  ASSERT_EQ(RunShell("mkdir -p 'src/" + kLongFolder + "' && printf one > 'src/" + kLongFile +
                         "' && printf two > src/after && printf three > src/new && "
                         "tar --format=gnu -C src -cf old.tar '" + kLongFile + "' after",
                     dir.path())
                .status,
            0);
  // Delete the long-named member: its ././@LongLink block goes with it and names nothing else.
  EXPECT_TRUE(WriteTar(dir / "old.tar", {kLongFile}, swDelete).empty());
  EXPECT_EQ(RunShell("tar -tf old.tar 2>&1", dir.path()).out, "after\n");
  // Add a file to what is left: the old member stays, byte for byte.
  EXPECT_TRUE(WriteTar(dir / "old.tar", {dir / "src/new"}).empty());
  EXPECT_EQ(RunShell("tar -tf old.tar 2>&1", dir.path()).out, "after\nnew\n");
  EXPECT_EQ(RunShell("tar -xOf old.tar after", dir.path()).out, "two");
}

}  // namespace
}  // namespace orvix
