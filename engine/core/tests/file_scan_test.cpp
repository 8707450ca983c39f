#include "engine/core/file_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvix {
namespace {

// A tree with everything a walk can trip over:
//   root/a.txt  b.c  .profile  ro.txt (0444)  sub/c.txt  sub/deeper/d.TXT  .cache/e.txt
//   root/link_out -> outside/   root/loop -> root   root/file_link.txt -> outside/f.txt
//   root/dangling -> nothing    root/fifo           root/locked/ (0000) with secret.txt
class FileScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = ::testing::TempDir() + "orvix_scan_XXXXXX";
    ASSERT_NE(::mkdtemp(base_.data()), nullptr);
    ASSERT_EQ(::chmod(base_.c_str(), 0755), 0);
    root_ = base_ + "/root";
    outside_ = base_ + "/outside";
    for (const char* d :
         {"/root", "/root/sub", "/root/sub/deeper", "/root/.cache", "/root/locked", "/outside"})
      ASSERT_EQ(::mkdir((base_ + d).c_str(), 0755), 0);
    for (const char* f : {"/root/a.txt", "/root/b.c", "/root/.profile", "/root/ro.txt", "/root/sub/c.txt",
                          "/root/sub/deeper/d.TXT", "/root/.cache/e.txt", "/root/locked/secret.txt",
                          "/outside/f.txt", "/outside/g.txt"})
      std::ofstream(base_ + f) << f;
    ASSERT_EQ(::chmod((root_ + "/ro.txt").c_str(), 0444), 0);
    ASSERT_EQ(::symlink(outside_.c_str(), (root_ + "/link_out").c_str()), 0);
    ASSERT_EQ(::symlink(root_.c_str(), (root_ + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink((outside_ + "/f.txt").c_str(), (root_ + "/file_link.txt").c_str()), 0);
    ASSERT_EQ(::symlink((root_ + "/nothing").c_str(), (root_ + "/dangling").c_str()), 0);
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::chmod((root_ + "/locked").c_str(), 0), 0);
  }
  void TearDown() override {
    ::chmod((root_ + "/locked").c_str(), 0755);
    std::system(("rm -rf '" + base_ + "'").c_str());
  }

  struct Outcome {
    std::vector<std::string> files;  // relative to root
    std::vector<std::string> skips;  // "<relative path> <reason>"
    std::vector<std::string> roots;
    std::vector<std::string> folders;  // folders that passed the attribute filter
  };

  // Scans in a child process without root's privileges (so the locked folder is unreadable
  // for everyone) under an alarm: a walk that hangs fails instead of stalling the suite.
  Outcome Run(const std::function<void(TFileScan&)>& configure) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(out[0]);
      ::alarm(30);
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(9);
      std::ostringstream text;
      auto rel = [&](const std::string& p) { return p.rfind(root_, 0) == 0 ? p.substr(root_.size()) : p; };
      TFileScan scan;
      configure(scan);
      scan.OnSkip = [&](const std::string& p, TScanSkip why, int) {
        text << "S" << rel(p) << " " << static_cast<int>(why) << "\n";
      };
      scan.OnRootDirChange = [&](const std::string& d) { text << "R" << rel(d) << "\n"; };
      scan.Scan();
      for (const auto& f : scan.FilesList())
        text << (f.attributes & kDosDirectory ? "D" : "F") << rel(f.Path()) << "\n";
      std::string s = text.str();
      if (::write(out[1], s.data(), s.size()) != static_cast<ssize_t>(s.size())) ::_exit(8);
      ::_exit(0);
    }
    ::close(out[1]);
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "scan child status " << status;
    Outcome o;
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) {
      auto& list = line[0] == 'F' ? o.files : line[0] == 'D' ? o.folders : line[0] == 'S' ? o.skips : o.roots;
      list.push_back(line.substr(1));
    }
    std::sort(o.files.begin(), o.files.end());
    std::sort(o.skips.begin(), o.skips.end());
    return o;
  }

  std::string base_, root_, outside_;
};

std::string Skip(const char* path, TScanSkip why) {
  return std::string(path) + " " + std::to_string(static_cast<int>(why));
}

TEST_F(FileScanTest, WalksTreeWithoutLeavingRootOrLoopingAndReportsWhatItSkips) {
  Outcome o = Run([&](TFileScan& s) { s.SetFileSpec({root_ + "/*.txt"}); });
  EXPECT_EQ(o.files, (std::vector<std::string>{"/.cache/e.txt", "/a.txt", "/file_link.txt", "/ro.txt",
                                               "/sub/c.txt", "/sub/deeper/d.TXT"}));
  EXPECT_EQ(o.skips,
            (std::vector<std::string>{
                Skip("/dangling", TScanSkip::kBrokenLink), Skip("/fifo", TScanSkip::kSpecialFile),
                Skip("/link_out", TScanSkip::kLinkToFolder), Skip("/locked", TScanSkip::kUnreadableFolder),
                Skip("/loop", TScanSkip::kLinkToFolder)}));
}

TEST_F(FileScanTest, HiddenFoldersRecursionAndAttributes) {
  Outcome no_hidden = Run([&](TFileScan& s) {
    s.SetFileSpec({root_ + "/*.txt"});
    s.SetIncludeHiddenDirs(false);
  });
  EXPECT_EQ(std::count(no_hidden.files.begin(), no_hidden.files.end(), "/.cache/e.txt"), 0);
  EXPECT_EQ(no_hidden.files.size(), 5u);

  Outcome flat = Run([&](TFileScan& s) {
    s.SetRootDir(root_);
    s.SetFileSpec({"*.txt"});
    s.SetRecurseDirs(false);
  });
  EXPECT_EQ(flat.files, (std::vector<std::string>{"/a.txt", "/file_link.txt", "/ro.txt"}));

  // Dotfiles are in by default; excluding hidden files is explicit. Read-only files pass the
  // default attributes.
  Outcome everything = Run([&](TFileScan& s) {
    s.SetFileSpec({root_ + "/*"});
    s.SetRecurseDirs(false);
  });
  EXPECT_EQ(everything.files,
            (std::vector<std::string>{"/.profile", "/a.txt", "/b.c", "/file_link.txt", "/ro.txt"}));
  Outcome no_dotfiles = Run([&](TFileScan& s) {
    s.SetFileSpec({root_ + "/*"});
    s.SetRecurseDirs(false);
    s.SetAttributesEx({fsHidden});
  });
  EXPECT_EQ(no_dotfiles.files, (std::vector<std::string>{"/a.txt", "/b.c", "/file_link.txt", "/ro.txt"}));
}

TEST_F(FileScanTest, EntriesOfOneFolderShareOneWalk) {
  Outcome o = Run([&](TFileScan& s) {
    s.SetRecurseDirs(false);
    s.SetFileSpec({root_ + "/x*.c", root_ + "/*.c", "", root_ + "/sub/*.txt", root_ + "/a.*"});
  });
  EXPECT_EQ(o.roots, (std::vector<std::string>{"", "/sub"}));
  EXPECT_EQ(o.files, (std::vector<std::string>{"/a.txt", "/b.c", "/sub/c.txt"}));
}

TEST(FileScan, ResultListSortsAndReports) {
  std::string dir = ::testing::TempDir() + "orvix_sort_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  std::ofstream(dir + "/big.b") << std::string(300, 'x');
  std::ofstream(dir + "/mid.a") << std::string(200, 'x');
  std::ofstream(dir + "/small.c") << "x";
  TFileScan scan;
  scan.SetRootDir(dir);
  scan.SetFileSpec({"*.*"});
  int64_t finished_count = -1, finished_size = -1;
  scan.OnFinished = [&](int64_t c, int64_t s) {
    finished_count = c;
    finished_size = s;
  };
  scan.Scan();
  auto names = [&] {
    std::vector<std::string> v;
    for (const auto& f : scan.FilesList()) v.push_back(f.name);
    return v;
  };
  scan.SetSorted(soBySize);
  EXPECT_EQ(names(), (std::vector<std::string>{"small.c", "mid.a", "big.b"}));
  scan.SetSorted(soByType);
  EXPECT_EQ(names(), (std::vector<std::string>{"mid.a", "big.b", "small.c"}));
  EXPECT_EQ(finished_count, 3);
  EXPECT_EQ(finished_size, 501);
  EXPECT_EQ(scan.FilesList()[0].attributes, kDosArchive);

  scan.SetSorted(soByName);
  scan.ScanMaskString(" *.A,small.*, ");
  EXPECT_EQ(names(), (std::vector<std::string>{"mid.a", "small.c"}));
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(FileScan, MountsOfRealFilesystemsOnly) {
  const char* mountinfo =
      "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
      "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw\n"
      "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "28 27 0:25 / /tmp rw - tmpfs tmpfs rw\n"
      "30 27 254:16 / /mnt/my\\040disk rw shared:5 - xfs /dev/vdb rw\n"
      "31 27 254:16 / /srv/again rw - xfs /dev/vdb rw\n"       // bind duplicate
      "32 27 254:0 /home/u /srv/home rw - ext4 /dev/vda rw\n"  // subtree bind
      "33 27 0:40 / /net/share rw - nfs4 server:/export rw\n"
      "34 27 254:32 / /run/media/usb rw - vfat /dev/sdb1 rw\n";  // under /run
  std::vector<std::string> points;
  for (const auto& m : ScanMountsFromMountInfo(mountinfo)) points.push_back(m.mount_point);
  EXPECT_EQ(points, (std::vector<std::string>{"/", "/mnt/my disk", "/net/share"}));
}

TEST(FileScan, DosDatesAreClampedAndEven) {
  ::setenv("TZ", "Europe/Berlin", 1);  // what the test runner pins; set for direct runs too
  ::tzset();
  // 2001-02-03 04:05:07 UTC is 05:05:07 in Berlin.
  uint32_t d = UnixToDosLocal(981173107);
  EXPECT_EQ(d >> 25, 21u);
  EXPECT_EQ((d >> 21) & 15, 2u);
  EXPECT_EQ((d >> 16) & 31, 3u);
  EXPECT_EQ((d >> 11) & 31, 5u);
  EXPECT_EQ((d >> 5) & 63, 5u);
  EXPECT_EQ(d & 31, 3u);  // 7 seconds round down to 6
  EXPECT_EQ(UnixToDosLocal(0), (1u << 21) | (1u << 16));
}

}  // namespace
}  // namespace orvix
