#include "platform/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/processes.h"
#include "platform/random_bytes.h"

namespace orvix::platform {

namespace {

constexpr std::size_t kSuffixLength = 6;
constexpr std::size_t kMaxPidDigits = 10;
constexpr std::string_view kSuffixChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsSuffixChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Replaces the last kSuffixLength characters of path with random ones.
bool PickSuffix(std::string& path) {
  unsigned char bytes[kSuffixLength];
  if (!FillRandomBytes(bytes, sizeof bytes)) return false;
  for (std::size_t i = 0; i < kSuffixLength; ++i)
    path[path.size() - kSuffixLength + i] = kSuffixChars[bytes[i] % kSuffixChars.size()];
  return true;
}

// dir/prefix<pid>_XXXXXX
std::string NamePattern(const std::string& dir, std::string_view prefix) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += prefix;
  path += std::to_string(::getpid());
  path += '_';
  path.append(kSuffixLength, 'X');
  return path;
}

// The process id in a name made by NamePattern, or 0 when name is not one.
int64_t PendingFileOwner(std::string_view name, std::string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  int64_t pid = 0;
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') {
    if (++digits > kMaxPidDigits) return 0;
    pid = pid * 10 + (name[digits - 1] - '0');
  }
  if (digits == 0 || name.size() != digits + 1 + kSuffixLength || name[digits] != '_') return 0;
  for (char c : name.substr(digits + 1))
    if (!IsSuffixChar(c)) return 0;
  return pid;
}

// Opens the file for its lock. Write access is asked for first, since some network file systems
// grant an exclusive lock only on a writable descriptor; a sealed file may be read-only.
int OpenForLock(int dir_fd, const char* name) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(dir_fd, name, O_RDWR | kFlags);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir_fd, name, O_RDONLY | kFlags);
  return fd;
}

// Removes name when it is our own regular file and nobody holds its lock. The lock is taken
// before the unlink and the name checked to still be the file that was locked.
bool RemoveIfAbandoned(int dir_fd, const char* name) {
  int fd = OpenForLock(dir_fd, name);
  if (fd < 0) return false;
  struct stat opened, named;
  bool removed = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                 ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                 ::fstatat(dir_fd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
                 named.st_ino == opened.st_ino && ::unlinkat(dir_fd, name, 0) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

bool CreatePendingFile(const std::string& dir, std::string_view prefix, PendingFile& file) {
  file = PendingFile{};
  std::string path = NamePattern(dir, prefix);
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (!PickSuffix(path)) {
      int error = errno;
      ::close(fd);
      file.path = dir;
      errno = error;
      return false;
    }
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    // The file system keeps no unnamed files (EISDIR: a kernel that predates them).
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
      file.path = dir;
      return false;
    }
    file.named = true;
  } else {
    file.path = dir;
    return false;
  }
  // Held until the last descriptor closes, which a kill does too. A file system without locks
  // leaves the file unlocked, and RemoveAbandonedFiles then keeps it.
  ::flock(fd, LOCK_EX | LOCK_NB);
  file.fd = fd;
  file.path = std::move(path);
  return true;
}

bool NamePendingFile(PendingFile& file) {
  if (file.named) return true;
  const std::string proc_path = "/proc/self/fd/" + std::to_string(file.fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    int rc = ::linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, file.path.c_str(), AT_SYMLINK_FOLLOW);
    // Without /proc, AT_EMPTY_PATH does the same (it needs CAP_DAC_READ_SEARCH).
    if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
      rc = ::linkat(file.fd, "", AT_FDCWD, file.path.c_str(), AT_EMPTY_PATH);
    if (rc == 0) {
      file.named = true;
      return true;
    }
    if (errno != EEXIST || !PickSuffix(file.path)) return false;
  }
  errno = EEXIST;
  return false;
}

int RemoveAbandonedFiles(const std::string& dir, std::string_view prefix) {
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* listing = ::fdopendir(dir_fd);
  if (!listing) {
    ::close(dir_fd);
    return 0;
  }
  std::vector<std::string> candidates;
  while (dirent* entry = ::readdir(listing)) {
    int64_t pid = PendingFileOwner(entry->d_name, prefix);
    if (pid > 0 && pid != ::getpid() && !ProcessIsAlive(pid)) candidates.emplace_back(entry->d_name);
  }
  int removed = 0;
  for (const std::string& name : candidates) removed += RemoveIfAbandoned(dir_fd, name.c_str()) ? 1 : 0;
  ::closedir(listing);
  return removed;
}

}  // namespace orvix::platform
