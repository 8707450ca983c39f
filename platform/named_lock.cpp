#include "platform/named_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <string_view>
#include <thread>

#include "platform/temp_files.h"

namespace orvix::platform {

namespace {

std::optional<int64_t> ReadPid(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  int64_t pid = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    pid = pid * 10 + (text[i] - '0');
    if (pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  }
  if (pid <= 1) return std::nullopt;
  return pid;
}

// Waits until the lock at path is free, up to ms.
bool WaitFree(const std::string& path, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (!NamedLockOwner(path)) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

std::string NamedLockPath(const std::string& name) {
  return TempDirRoot() + "/" + name + ".lock";
}

std::optional<NamedLock> NamedLock::Acquire(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return std::nullopt;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    close(fd);
    return std::nullopt;
  }
  return NamedLock(fd);
}

NamedLock::~NamedLock() {
  if (fd_ >= 0) close(fd_);
}

std::optional<int64_t> NamedLockOwner(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<int64_t> owner;
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);  // nobody holds it
  } else if (errno == EWOULDBLOCK) {
    owner = ReadPid(fd);
  }
  close(fd);
  return owner;
}

bool EndLockOwner(const std::string& path, int grace_ms) {
  for (int sig : {SIGTERM, SIGKILL}) {
    const auto pid = NamedLockOwner(path);
    if (!pid) return true;
    // The id was written by the lock's holder, which is still there: it names that process.
    if (kill(static_cast<pid_t>(*pid), sig) != 0 && errno != ESRCH) return false;
    if (WaitFree(path, grace_ms)) return true;
  }
  return false;
}

}  // namespace orvix::platform
