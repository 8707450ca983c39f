// A set spanned over removable disks: every disk holds a file of the archive's name, only the
// last one the directory. Disks are simulated drives (folders with a label file); "inserting"
// a disk puts its file and label into the drive folder, as a floppy change would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/messages.h"
#include "engine/zip/tests/zip_extractor_support.h"
#include "tests/support/shell.h"

namespace orvix::zip {
namespace {

namespace fs = std::filesystem;
using orvix::testing::RunShell;
using orvix::testing::TempDir;
using namespace orvix::zip::testing;  // NOLINT

class SimulatedDrives {
 public:
  SimulatedDrives() { ::setenv("ORVIX_SIMULATED_DRIVES", "1", 1); }
  ~SimulatedDrives() { ::unsetenv("ORVIX_SIMULATED_DRIVES"); }
};

// disk1/ .. diskN/ each hold set.zip, one piece of a set that `zip -s` split, labelled
// "PKBACK# 00n" with a serial number of its own; drive/ is the drive they are put into.
struct SpannedSet {
  SimulatedDrives simulated;
  TempDir tmp;
  int disks = 0;
  SpannedSet() {
    const auto made = RunShell(
        "set -e; mkdir src; cd src; printf 'small file\\n' > a.txt; head -c 150000 /dev/urandom > r1.bin;"
        "head -c 70000 /dev/urandom > r2.bin; zip -q -s 64k ../set.zip a.txt r1.bin r2.bin",
        tmp.path());
    if (made.status != 0) return;
    std::vector<fs::path> pieces;
    for (int n = 1; fs::exists(tmp / ("set.z0" + std::to_string(n))); ++n)
      pieces.push_back(tmp / ("set.z0" + std::to_string(n)));
    pieces.push_back(tmp / "set.zip");
    for (const fs::path& piece : pieces) {
      ++disks;
      const fs::path disk = Disk(disks);
      fs::create_directories(disk);
      fs::copy_file(piece, disk / "set.zip");
      orvix::testing::WriteFile(
          (disk / ".orvix-drive").string(),
          "label=PKBACK# 00" + std::to_string(disks) + "\nserial=1000000" + std::to_string(disks) + "\n");
    }
    fs::create_directories(Drive());
  }
  fs::path Disk(int n) const { return tmp.path() / ("disk" + std::to_string(n)); }
  fs::path Drive() const { return tmp.path() / "drive"; }
  // Takes whatever disk is in the drive out and puts disk n in (the old file keeps its inode, as
  // a file on a removed medium stays readable to whoever holds it open).
  void Insert(int n) const {
    for (const char* name : {"set.zip", ".orvix-drive"}) {
      fs::copy_file(Disk(n) / name, Drive() / "incoming", fs::copy_options::overwrite_existing);
      fs::rename(Drive() / "incoming", Drive() / name);
    }
  }
  void ExpectExtracted(const fs::path& out, const std::vector<std::string>& names) const {
    for (const std::string& name : names)
      EXPECT_EQ(ReadText(out / name), ReadText(tmp.path() / "src" / name)) << name;
  }
};

// The person starts with the first disk in the drive: the last disk is asked for (it holds the
// directory), then the first again (a handler that inserts nothing is asked once more), then
// each later disk in turn as the data reaches it; everything comes out byte-exact.
TEST(ZipExtractSpanned, DisksAreAskedForInTurnAndExtractByteExact) {
  SpannedSet set;
  ASSERT_GE(set.disks, 3) << "zip -s did not make a set";
  set.Insert(1);
  std::vector<std::string> asked;
  int first_asked = 0;
  const ExtractRun run = RunExtract(set.Drive() / "set.zip", set.tmp / "out", [&](TUnZip& u) {
    EXPECT_EQ(u.ArcType(), atZipDS);
    u.OnGetZipLastDisk = [&](TComponent&, bool& cancel) {
      asked.push_back("last");
      set.Insert(set.disks);
      cancel = false;
    };
    u.OnGetZipFirstDisk = [&](TComponent&, bool& cancel) {
      asked.push_back("first");
      if (++first_asked == 2) set.Insert(1);
      cancel = false;
    };
    u.OnGetZipNextDisk = [&](TComponent&, const std::string& disk, bool& cancel) {
      asked.push_back(disk);
      set.Insert(std::stoi(disk));
      cancel = false;
    };
  });
  std::vector<std::string> expected = {"last", "first", "first"};
  for (int n = 2; n <= set.disks; ++n) expected.push_back(std::to_string(n));
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(run.done, 3) << run.Codes();
  EXPECT_EQ(run.failed, 0);
  set.ExpectExtracted(set.tmp / "out", {"a.txt", "r1.bin", "r2.bin"});
}

// Disks need not pass through one drive: a handler may point at the folder that holds each one.
// A handler that refuses a disk ends the run there: what was done stays, the entry that needed
// the disk leaves no file, and the refusal is reported as a cancel.
TEST(ZipExtractSpanned, HandlersPointAtFoldersAndARefusalEndsTheRun) {
  SpannedSet set;
  ASSERT_GE(set.disks, 3) << "zip -s did not make a set";
  for (const bool refuse_second : {false, true}) {
    SCOPED_TRACE(refuse_second ? "refusing disk 2" : "pointing at every disk");
    set.Insert(set.disks);
    const fs::path out = set.tmp / (refuse_second ? "refused" : "pointed");
    const ExtractRun run = RunExtract(set.Drive() / "set.zip", out, [&](TUnZip& u) {
      u.OnGetZipFirstDisk = [&](TComponent&, bool& cancel) {
        u.SetDiskPath(set.Disk(1).string());
        cancel = false;
      };
      u.OnGetZipNextDisk = [&](TComponent&, const std::string& disk, bool& cancel) {
        if (refuse_second && disk == "2") return;  // Cancel stays as preset
        u.SetDiskPath(set.Disk(std::stoi(disk)).string());
        cancel = false;
      };
    });
    if (refuse_second) {
      EXPECT_TRUE(run.Reported(kMsgUserCanceled)) << run.Codes();
      set.ExpectExtracted(out, {"a.txt"});
      EXPECT_FALSE(fs::exists(out / "r1.bin"));
      EXPECT_FALSE(fs::exists(out / "r2.bin"));
      EXPECT_EQ(TreeOf(out), (std::set<std::string>{"a.txt"}));  // no temporary file left behind
    } else {
      EXPECT_EQ(run.done, 3) << run.Codes();
      set.ExpectExtracted(out, {"a.txt", "r1.bin", "r2.bin"});
    }
  }
}

// Without the disk questions' handlers the run cannot go on: it says which event is missing.
TEST(ZipExtractSpanned, MissingHandlerIsReported) {
  SpannedSet set;
  ASSERT_GE(set.disks, 3) << "zip -s did not make a set";
  set.Insert(set.disks);
  const ExtractRun run = RunExtract(set.Drive() / "set.zip", set.tmp / "out");
  EXPECT_TRUE(run.Reported(kMsgRequiredEventNotAssigned)) << run.Codes();
  EXPECT_EQ(run.done, 0);
}

}  // namespace
}  // namespace orvix::zip
