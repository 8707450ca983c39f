#include "engine/core/temp_stream.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "tests/support/syscall_faults.h"

namespace orvix {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes Pattern(std::size_t size, unsigned seed) {
  Bytes v(size);
  uint32_t x = seed;
  for (auto& b : v) b = static_cast<unsigned char>((x = x * 1103515245u + 12345u) >> 16);
  return v;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TempStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "orvix_commit_XXXXXX";
    ASSERT_NE(::mkdtemp(root_.data()), nullptr);
    dir_ = root_ + "/archives";
    temp_ = root_ + "/temp";
    ASSERT_EQ(::mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(temp_.c_str(), 0700), 0);
    target_ = dir_ + "/backup.zip";
    old_ = Pattern(1 << 20, 1);
    WriteFile(target_, old_);
    ASSERT_EQ(::chmod(target_.c_str(), 0640), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string root_, dir_, temp_, target_;
  Bytes old_;
};

TEST_F(TempStreamTest, FileCommitReplacesTargetWithOldModeAndLeavesNothingBehind) {
  Bytes fresh = Pattern(300000, 2);
  std::vector<std::string> events;
  {
    TTempFileStream temp(target_, temp_);
    EXPECT_EQ(temp.TempFileName().rfind(temp_ + "/dor", 0), 0u);
    temp.WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
    temp.Commit(
        {[&](const std::string& a, const std::string& t) { events.push_back("begin " + a + " " + t); },
         {},
         [&] { events.push_back("end"); }});
    EXPECT_TRUE(temp.Committed());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "begin " + target_ + " " + temp.TempFileName());
  }
  EXPECT_EQ(ReadFile(target_), fresh);
  struct stat st;
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"});
  EXPECT_TRUE(List(temp_).empty());
}

TEST_F(TempStreamTest, WithoutCommitTheOldArchiveStaysAndTheTempFileGoes) {
  {
    TTempFileStream temp(target_, temp_);
    temp.WriteBuffer("partial", 7);
    TTempMemStream memory(target_, temp_);
    memory.WriteBuffer("partial", 7);
  }
  EXPECT_EQ(ReadFile(target_), old_);
  EXPECT_TRUE(List(temp_).empty());
}

TEST_F(TempStreamTest, MemoryStreamSpillsToTempDirAndCommits) {
  Bytes fresh = Pattern(200000, 3);
  int64_t read_reported = 0;
  TTempMemStream temp(target_, temp_, 64 * 1024);
  temp.SetReadProgress([&](int64_t n) { read_reported += n; });
  for (std::size_t off = 0; off < fresh.size(); off += 10000)
    temp.WriteBuffer(fresh.data() + off,
                     static_cast<int64_t>(std::min<std::size_t>(10000, fresh.size() - off)));
  EXPECT_TRUE(temp.Spilled());
  EXPECT_EQ(temp.TempFileName().rfind(temp_ + "/dor", 0), 0u);
  temp.SetPosition(50000);
  Bytes back(1000);
  temp.ReadBuffer(back.data(), 1000);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), fresh.begin() + 50000));
  EXPECT_EQ(read_reported, 1000);
  temp.Commit();
  EXPECT_EQ(ReadFile(target_), fresh);
  EXPECT_TRUE(List(temp_).empty());
}

TEST_F(TempStreamTest, NewTargetAndTargetBehindASymlink) {
  // A new archive gets the usual mode of a new file.
  std::string fresh_target = dir_ + "/new.zip";
  TTempMemStream made(fresh_target, temp_);
  made.WriteBuffer("new", 3);
  made.Commit();
  mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat(fresh_target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);

  // Through a link: the link stays a link and its target gets the new archive.
  std::string link = root_ + "/link.zip";
  ASSERT_EQ(::symlink(target_.c_str(), link.c_str()), 0);
  TTempMemStream via_link(link, temp_);
  via_link.WriteBuffer("linked", 6);
  via_link.Commit();
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(target_), Bytes({'l', 'i', 'n', 'k', 'e', 'd'}));

  // A folder in the target's place is refused, and stays as it was.
  TTempMemStream onto_dir(dir_, temp_);
  onto_dir.WriteBuffer("x", 1);
  EXPECT_THROW(onto_dir.Commit(), EFOpenError);
  EXPECT_EQ(List(root_), (std::vector<std::string>{"archives", "link.zip", "temp"}));
}

// Runs fn in a child process and returns its wait status (and the child's id in *child).
template <typename Fn>
int InChild(Fn fn, pid_t* child = nullptr) {
  pid_t pid = ::fork();
  if (child) *child = pid;
  if (pid == 0) {
    int code = 3;
    try {
      code = fn();
    } catch (...) {
      code = 4;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// A commit that cannot finish (here the file size limit stands in for a full disk) reports a
// write error, keeps the old archive and removes its half-written side file.
TEST_F(TempStreamTest, FailedCommitKeepsOldArchiveAndRemovesSideFile) {
  int status = InChild([&] {
    TTempMemStream temp(target_, temp_);
    Bytes fresh = Pattern(2 << 20, 4);
    temp.WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{512 * 1024, 512 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      temp.Commit();
    } catch (const EWriteError& e) {
      return e.Code() == kMsgWriteError ? 0 : 1;
    }
    return 2;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(target_), old_);
  EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"});
}

// The process dies in the middle of copying the new archive into place: the target is the old
// archive, byte for byte.
TEST_F(TempStreamTest, KilledInTheMiddleOfTheMoveLeavesOldArchive) {
  int status = InChild([&] {
    TTempMemStream temp(target_, temp_);
    Bytes fresh = Pattern(16 << 20, 5);
    temp.WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
    int chunks = 0;
    temp.Commit({{}, [&](int64_t) {
                   if (++chunks == 80) ::raise(SIGKILL);
                 }});
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(target_), old_);
}

// A fresh folder on a filesystem other than near's (in /dev/shm when that is one), or "".
std::string FolderOnAnotherFilesystem(const std::string& near) {
  struct stat a, b;
  if (::stat("/dev/shm", &b) != 0 || ::stat(near.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    return {};
  std::string dir = "/dev/shm/orvix_commit_XXXXXX";
  return ::mkdtemp(dir.data()) ? dir : std::string();
}

// Regression: a commit killed before its rename left its temporary file ("dor...") in the
// temporary folder, or its hidden side file (".dor...") beside the archive, for good. Now
// neither has a name until just before the rename.
TEST_F(TempStreamTest, KilledBeforeTheRenameLeavesNoTemporaryFile) {
  std::string other_fs = FolderOnAnotherFilesystem(dir_);
  // The rename path copies nothing, so its child dies as the move begins; the others die half
  // way through the copy.
  struct Case {
    const char* how;
    bool in_memory;
    std::string temp_dir;
    bool dies_in_copy;
  };
  std::vector<Case> cases{{"temporary file renamed into place", false, temp_, false},
                          {"memory copied beside the archive", true, temp_, true}};
  if (!other_fs.empty())
    cases.push_back({"temporary file copied from another filesystem", false, other_fs, true});
  Bytes fresh = Pattern(4 << 20, 7);
  for (const Case& c : cases) {
    int status = InChild([&] {
      std::unique_ptr<TTempStream> temp;
      if (c.in_memory)
        temp = std::make_unique<TTempMemStream>(target_, c.temp_dir);
      else
        temp = std::make_unique<TTempFileStream>(target_, c.temp_dir);
      temp->WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
      int chunks = 0;
      temp->Commit({[&](const std::string&, const std::string&) {
                      if (!c.dies_in_copy) ::raise(SIGKILL);
                    },
                    [&](int64_t) {
                      if (++chunks == 10) ::raise(SIGKILL);
                    }});
      return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(status)) << c.how;
    EXPECT_EQ(ReadFile(target_), old_) << c.how;
    EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"}) << c.how;
    EXPECT_TRUE(List(c.temp_dir).empty()) << c.how;
  }
  if (!other_fs.empty()) std::system(("rm -rf '" + other_fs + "'").c_str());
}

// Where the filesystem keeps no unnamed files, temporary files are named from the start; a
// commit by rename and one by copy still leave nothing but the archive.
TEST_F(TempStreamTest, CommitsWithoutUnnamedFilesLeaveOnlyTheArchive) {
  int status = InChild([&] {
    if (!testing::InjectSyscallFault(testing::SyscallFault::NoUnnamedFiles)) return 5;
    TTempFileStream renamed(target_, temp_);
    renamed.WriteBuffer("renamed", 7);
    if (List(temp_).size() != 1) return 6;
    renamed.Commit();
    if (ReadFile(target_) != Bytes({'r', 'e', 'n', 'a', 'm', 'e', 'd'})) return 7;
    TTempMemStream copied(target_, temp_);
    copied.WriteBuffer("copied", 6);
    copied.Commit();
    return ReadFile(target_) == Bytes({'c', 'o', 'p', 'i', 'e', 'd'}) ? 0 : 8;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"});
  EXPECT_TRUE(List(temp_).empty());
  struct stat st;
  ASSERT_EQ(::stat(target_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Where the filesystem keeps no unnamed files, a killed commit leaves named ones: they carry
// the writer's process id, and the next writer in the same folders removes them.
TEST_F(TempStreamTest, AbandonedTempFilesOfAKilledCommitGoWithTheNextOne) {
  pid_t writer = 0;
  int status = InChild(
      [&] {
        if (!testing::InjectSyscallFault(testing::SyscallFault::NoUnnamedFiles)) return 5;
        // One temporary file in the temporary folder, and a side file beside the archive that
        // dies half-copied.
        TTempFileStream spare(target_, temp_);
        spare.WriteBuffer("spare", 5);
        TTempMemStream temp(target_, temp_);
        Bytes fresh = Pattern(4 << 20, 8);
        temp.WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
        int chunks = 0;
        temp.Commit({{}, [&](int64_t) {
                       if (++chunks == 10) ::raise(SIGKILL);
                     }});
        return 0;
      },
      &writer);
  ASSERT_TRUE(WIFSIGNALED(status)) << (WIFEXITED(status) ? WEXITSTATUS(status) : 0);
  const std::string tag = std::to_string(writer) + "_";
  auto left_by_writer = [&](const std::string& dir) {
    int n = 0;
    for (const std::string& name : List(dir)) n += name.find(tag) != std::string::npos;
    return n;
  };
  ASSERT_EQ(left_by_writer(temp_), 1);
  ASSERT_EQ(left_by_writer(dir_), 1);

  // The next run: a temporary file in the same temporary folder, a commit beside the archive.
  TTempFileStream next(target_, temp_);
  EXPECT_EQ(left_by_writer(temp_), 0);
  next.WriteBuffer("next", 4);
  TTempMemStream copy(target_, temp_);
  copy.WriteBuffer("copy", 4);
  copy.Commit();
  EXPECT_EQ(ReadFile(target_), Bytes({'c', 'o', 'p', 'y'}));
  EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"});
}

// Regression: a full disk during the commit said only "Disk full", without the archive.
TEST_F(TempStreamTest, CommitOnAFullDiskNamesTheArchive) {
  for (bool in_memory : {true, false}) {
    int status = InChild([&] {
      std::unique_ptr<TTempStream> temp;
      if (in_memory)
        temp = std::make_unique<TTempMemStream>(target_, temp_);
      else
        temp = std::make_unique<TTempFileStream>(target_, temp_);
      Bytes fresh = Pattern(300000, 9);
      temp->WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
      // From here every write and flush fails as on a full disk: the memory stream's copy
      // beside the archive fails writing, the temporary file's seal fails flushing.
      if (!testing::InjectSyscallFault(testing::SyscallFault::DiskFull)) return 5;
      try {
        temp->Commit();
      } catch (const EWriteError& e) {
        if (e.Code() != kMsgDiskFull) return 1;
        return std::string(e.what()) == "Disk full: " + target_ + " (No space left on device)" ? 0 : 6;
      }
      return 2;
    });
    ASSERT_TRUE(WIFEXITED(status)) << in_memory;
    EXPECT_EQ(WEXITSTATUS(status), 0) << in_memory;
    EXPECT_EQ(ReadFile(target_), old_);
    EXPECT_EQ(List(dir_), std::vector<std::string>{"backup.zip"});
    EXPECT_TRUE(List(temp_).empty());
  }
}

// Kills the committing child from outside at varying moments, on the rename path and on the
// copy path (temporary folder on another filesystem when /dev/shm is one): every time, the
// target is exactly the old archive or exactly the new one.
TEST_F(TempStreamTest, KilledAtAnyMomentLeavesOldOrNewArchive) {
  Bytes fresh = Pattern(24 << 20, 6);
  std::vector<std::string> temp_dirs{temp_};
  struct stat a, b;
  if (::stat("/dev/shm", &b) == 0 && ::stat(dir_.c_str(), &a) == 0 && a.st_dev != b.st_dev &&
      ::access("/dev/shm", W_OK) == 0)
    temp_dirs.push_back("/dev/shm");
  int old_seen = 0, new_seen = 0;
  for (const auto& temp_dir : temp_dirs) {
    for (int delay_us : {0, 300, 1000, 3000, 10000, 30000, 100000}) {
      WriteFile(target_, old_);
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(ready[0]);
        try {
          TTempFileStream temp(target_, temp_dir);
          temp.WriteBuffer(fresh.data(), static_cast<int64_t>(fresh.size()));
          char go = 1;
          if (::write(ready[1], &go, 1) != 1) ::_exit(5);
          temp.Commit();
        } catch (...) {
          ::_exit(4);
        }
        ::_exit(0);
      }
      ::close(ready[1]);
      char go;
      ASSERT_EQ(::read(ready[0], &go, 1), 1);
      ::close(ready[0]);
      ::usleep(static_cast<useconds_t>(delay_us));
      ::kill(pid, SIGKILL);
      int status;
      ::waitpid(pid, &status, 0);
      Bytes now = ReadFile(target_);
      bool is_old = now == old_, is_new = now == fresh;
      EXPECT_TRUE(is_old || is_new) << temp_dir << " after " << delay_us << " us: " << now.size() << " bytes";
      old_seen += is_old;
      new_seen += is_new;
    }
  }
  // Killed leftovers are the only strays a kill may leave; the targets were all whole.
  RecordProperty("old_seen", old_seen);
  RecordProperty("new_seen", new_seen);
}

}  // namespace
}  // namespace orvix
