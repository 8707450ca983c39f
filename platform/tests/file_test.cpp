/*
 * Tests the File wrapper and the stat helpers from platform/file.h against real files in a fresh
 * temporary folder that the fixture makes for each test and removes afterwards. The tests check
 * positioned reads and the size, and that OpenRead refuses anything but a regular file with a
 * matching errno. They check that the lock OpenRead takes is denied by another holder's exclusive
 * flock but shared with other readers, and that File moves its descriptor and closes it once. They
 * also check how StatPath and DosAttributes turn stat data into DOS attribute bits.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer; a
    // null return means no folder exists, and the assertion stops the test there.
    std::string pattern = (fs::temp_directory_path() / "orvix-file-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // remove_all also deletes whatever the test left inside, such as the fifo and the symlink.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is flushed and closed at the end of this full expression, so the file
    // is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::string dir_;
};

TEST_F(FileTest, ReadsAtOffsetsAndReportsSize) {
  std::string path = Write("data.bin", "0123456789");
  int error = -1;
  File file = File::OpenRead(path, &error);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(error, 0);
  // 10 is the length of "0123456789".
  EXPECT_EQ(file.Size(), 10);
  char buf[8] = {};
  EXPECT_EQ(file.ReadAt(3, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  // From offset 8 only bytes 8 and 9 remain, so a request for 8 returns 2.
  EXPECT_EQ(file.ReadAt(8, buf, 8), 2);  // short only at end of file
  // An offset equal to the size is not an error: it reads 0 bytes, while a negative offset gives
  // -1.
  EXPECT_EQ(file.ReadAt(10, buf, 8), 0);
  EXPECT_EQ(file.ReadAt(-1, buf, 1), -1);
}

TEST_F(FileTest, RefusesWhatIsNotARegularFile) {
  std::string fifo = dir_ + "/pipe";
  // A fifo opened for reading with a blocking open would wait for a writer, which is why this case
  // is included.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Each case pairs a path with the errno OpenRead must report: EISDIR for the folder, ENODEV for
  // the fifo and the character device /dev/null, and ENOENT for a missing or empty path.
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir_, EISDIR},        {fifo, ENODEV},  // must return at once, not wait for a writer
      {"/dev/null", ENODEV}, {dir_ + "/missing", ENOENT},
      {"", ENOENT},
  };
  for (const Case& c : cases) {
    // error starts at 0, so a call that fails without setting it is caught.
    int error = 0;
    File file = File::OpenRead(c.path, &error);
    EXPECT_FALSE(file.IsOpen()) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

TEST_F(FileTest, ExclusiveLockOfAnotherWriterDeniesOpening) {
  std::string path = Write("locked.zip", "PK");
  // The writer uses its own descriptor outside File, so its flock lock is separate from any lock
  // the File's own open takes.
  int writer = open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  // LOCK_NB keeps the test from hanging if the lock cannot be had.
  ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);
  int error = 0;
  EXPECT_FALSE(File::OpenRead(path, &error).IsOpen());
  // EWOULDBLOCK shows that OpenRead tries its lock without waiting and gives up at once.
  EXPECT_EQ(error, EWOULDBLOCK);

  flock(writer, LOCK_UN);
  File reader = File::OpenRead(path);
  ASSERT_TRUE(reader.IsOpen());
  // Our shared lock in turn keeps a locking writer out, and a second reader in.
  EXPECT_NE(flock(writer, LOCK_EX | LOCK_NB), 0);
  // A second File opening while the first holds its lock shows that the lock is shared.
  EXPECT_TRUE(File::OpenRead(path).IsOpen());
  close(writer);
}

TEST_F(FileTest, MovesOwnershipAndClosesOnDestruction) {
  std::string path = Write("a", "x");
  // The descriptor number is kept outside the scope so it can be checked after all three File
  // objects are gone.
  int fd;
  {
    File first = File::OpenRead(path);
    fd = first.Fd();
    File second = std::move(first);
    EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): checking the moved-from state
    EXPECT_EQ(second.Fd(), fd);
    // A default-constructed File, then filled by move assignment rather than move construction.
    File third;
    third = std::move(second);
    EXPECT_EQ(third.Fd(), fd);
    // F_GETFD returns only the descriptor flags, so equality with FD_CLOEXEC shows the file was
    // opened close-on-exec.
    EXPECT_EQ(fcntl(fd, F_GETFD), FD_CLOEXEC);
  }
  // -1 with EBADF shows that destroying the last owner closed the descriptor.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST_F(FileTest, StatPathReportsMetadataAndLinks) {
  std::string path = Write("report.txt", "hello");
  // times[0] sets the access time and times[1] the modification time, which StatPath must report
  // as mtime 1234567890.
  struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // 0444 clears the owner write bit, which becomes kDosReadOnly below.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::string link = dir_ + "/link";
  // The relative target resolves against the link's own folder, so the link points at report.txt.
  ASSERT_EQ(symlink("report.txt", link.c_str()), 0);

  auto info = StatPath(path);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 5);
  EXPECT_EQ(info->mtime, 1234567890);
  // The birth time comes from the filesystem at creation, so only a positive value is checked.
  EXPECT_GT(info->btime, 0);
  EXPECT_TRUE(info->is_regular);
  EXPECT_FALSE(info->is_directory);
  EXPECT_EQ(info->mode & 07777, 0444u);
  EXPECT_EQ(info->dos_attributes, kDosReadOnly | kDosArchive);

  // With true the link is followed, so dev and ino match the target; with false the link itself is
  // described and has its own inode.
  auto followed = StatPath(link, true);
  ASSERT_TRUE(followed);
  EXPECT_TRUE(followed->is_regular);
  EXPECT_FALSE(followed->is_symlink);
  EXPECT_EQ(followed->dev, info->dev);
  EXPECT_EQ(followed->ino, info->ino);

  auto own = StatPath(link, false);
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->is_symlink);
  EXPECT_FALSE(own->is_regular);
  EXPECT_NE(own->ino, info->ino);

  auto folder = StatPath(dir_);
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_directory);
  // The folder from mkdtemp keeps its owner write bit, so it has only kDosDirectory and no archive
  // or read-only bit.
  EXPECT_EQ(folder->dos_attributes, kDosDirectory);

  // errno is cleared first, so ENOENT afterwards must come from StatPath's own failing lookup.
  errno = 0;
  EXPECT_FALSE(StatPath(dir_ + "/missing"));
  EXPECT_EQ(errno, ENOENT);
}

// Regular files get Archive and folders get Directory. ReadOnly depends only on the owner write
// bit, so 0577 counts as read-only. Hidden applies when the last path component, ignoring a
// trailing slash, starts with a dot, but never to "." or "..". The symlink case gets no bits.
TEST(DosAttributes, MapsModeAndName) {
  struct Case {
    uint32_t mode;
    const char* name;
    uint32_t expected;
  } cases[] = {
      {S_IFREG | 0644, "a.txt", kDosArchive},
      {S_IFREG | 0444, "a.txt", kDosArchive | kDosReadOnly},
      {S_IFREG | 0577, "a.txt", kDosArchive | kDosReadOnly},  // group and other write do not count
      {S_IFREG | 0600, ".profile", kDosArchive | kDosHidden},
      {S_IFREG | 0600, "/home/u/.config/x", kDosArchive},  // only the last component
      {S_IFREG | 0600, "/home/u/.bashrc", kDosArchive | kDosHidden},
      {S_IFDIR | 0755, ".cache/", kDosDirectory | kDosHidden},
      {S_IFDIR | 0555, "docs", kDosDirectory | kDosReadOnly},
      {S_IFDIR | 0755, ".", kDosDirectory},
      {S_IFDIR | 0755, "..", kDosDirectory},
      {S_IFLNK | 0777, "link", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosAttributes(c.mode, c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace orvix::platform
