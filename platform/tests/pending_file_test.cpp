#include "platform/pending_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/shell.h"
#include "tests/support/syscall_faults.h"

namespace orvix::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A writer in a child process on a filesystem that keeps no unnamed files: it makes a pending
// file and either ends at once or stays until it is killed.
struct Writer {
  pid_t pid = -1;
  std::string name;
};

Writer StartWriter(const std::string& dir, bool stays) {
  int report[2];
  if (::pipe(report) != 0) return {};
  Writer writer;
  writer.pid = ::fork();
  if (writer.pid == 0) {
    ::close(report[0]);
    PendingFile file;
    if (!orvix::testing::InjectSyscallFault(orvix::testing::SyscallFault::NoUnnamedFiles) ||
        !CreatePendingFile(dir, "pre", file) || !file.named)
      ::_exit(1);
    std::string name = fs::path(file.path).filename().string();
    if (::write(report[1], name.data(), name.size()) != static_cast<ssize_t>(name.size())) ::_exit(2);
    ::close(report[1]);
    if (stays) ::pause();
    ::_exit(0);
  }
  ::close(report[1]);
  char buffer[256];
  ssize_t n = ::read(report[0], buffer, sizeof buffer);
  ::close(report[0]);
  if (n > 0) writer.name.assign(buffer, static_cast<std::size_t>(n));
  if (!stays) ::waitpid(writer.pid, nullptr, 0);
  return writer;
}

TEST(PendingFile, HasNoNameUntilNamed) {
  orvix::testing::TempDir dir;
  PendingFile file;
  ASSERT_TRUE(CreatePendingFile(dir.path().string(), "pre", file));
  std::string planned = file.path;
  EXPECT_EQ(fs::path(planned).parent_path(), dir.path());
  EXPECT_EQ(fs::path(planned).filename().string().rfind("pre" + std::to_string(::getpid()) + "_", 0), 0u);
  if (file.named) GTEST_SKIP() << "this filesystem keeps no unnamed files";
  EXPECT_TRUE(Names(dir.path()).empty());
  ASSERT_EQ(::write(file.fd, "data", 4), 4);
  ASSERT_TRUE(NamePendingFile(file));
  EXPECT_EQ(file.path, planned);
  ::close(file.fd);
  std::ifstream in(file.path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "data");

  // A planned name that was taken meanwhile is not overwritten: the file gets another one.
  PendingFile second;
  ASSERT_TRUE(CreatePendingFile(dir.path().string(), "pre", second));
  std::ofstream(second.path) << "someone else's";
  std::string taken = second.path;
  ASSERT_TRUE(NamePendingFile(second));
  EXPECT_NE(second.path, taken);
  ::close(second.fd);
  std::ifstream other(taken);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "someone else's");
}

// Only a file whose writer is gone goes: not one whose process still runs, not one that a
// process elsewhere holds locked (a writer on another machine, whose process id means nothing
// here), and nothing that is merely named alike.
TEST(PendingFile, RemoveAbandonedFilesTakesOnlyFilesWhoseWriterIsGone) {
  orvix::testing::TempDir dir;
  const std::string folder = dir.path().string();
  Writer gone = StartWriter(folder, false);
  Writer running = StartWriter(folder, true);
  Writer gone_but_locked = StartWriter(folder, false);
  ASSERT_FALSE(gone.name.empty());
  ASSERT_FALSE(running.name.empty());
  ASSERT_FALSE(gone_but_locked.name.empty());
  int lock_fd = ::open((folder + "/" + gone_but_locked.name).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock_fd, 0);
  ASSERT_EQ(::flock(lock_fd, LOCK_EX | LOCK_NB), 0);

  const std::string dead = std::to_string(gone.pid);
  std::set<std::string> look_alike{"pre" + dead + "_abcde",
                                   "pre" + dead + "_abcdefg",
                                   "pre" + dead + "_abc-ef",
                                   "pre" + dead + "abcdef",
                                   "pre_abcdef",
                                   "preXYZ_abcdef",
                                   "pfx" + dead + "_abcdef",
                                   "pre" + dead + "_abcdef.zip"};
  for (const std::string& name : look_alike) std::ofstream(folder + "/" + name) << "x";
  // A folder named like a pending file is no file of ours either.
  fs::create_directory(folder + "/pre" + dead + "_folder");

  EXPECT_EQ(RemoveAbandonedFiles(folder, "pre"), 1);
  std::set<std::string> expected = look_alike;
  expected.insert({running.name, gone_but_locked.name, "pre" + dead + "_folder"});
  EXPECT_EQ(Names(dir.path()), expected);

  // Once the lock is free and the writer gone, that file goes too.
  ::close(lock_fd);
  ::kill(running.pid, SIGKILL);
  ::waitpid(running.pid, nullptr, 0);
  EXPECT_EQ(RemoveAbandonedFiles(folder, "pre"), 2);
  EXPECT_EQ(Names(dir.path()).count(running.name), 0u);
  EXPECT_EQ(Names(dir.path()).count(gone_but_locked.name), 0u);
}

}  // namespace
}  // namespace orvix::platform
