// Named locks between programs: an exclusive flock on a lock file that also holds the owner's
// process id. The kernel releases the lock when its owner ends, however it ends; the tray
// program holds one for as long as it runs, and the main program finds it (and stops it) by it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvix::platform {

// The lock file of name in the runtime folder (TempDirRoot), e.g. ".../OrvixTrayTool.lock".
std::string NamedLockPath(const std::string& name);

class NamedLock {
 public:
  // Takes the lock at path and writes this process's id into the file; nothing when another
  // process holds it or the file cannot be made.
  static std::optional<NamedLock> Acquire(const std::string& path);
  NamedLock(NamedLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  NamedLock& operator=(NamedLock&&) = delete;
  ~NamedLock();

 private:
  explicit NamedLock(int fd) : fd_(fd) {}
  int fd_;
};

// The process holding the lock at path; nothing when no process holds it.
std::optional<int64_t> NamedLockOwner(const std::string& path);

// Asks the owner of the lock at path to end (SIGTERM) and waits up to grace_ms for the lock to
// be released, then ends it (SIGKILL) and waits as long again. True when the lock is free.
bool EndLockOwner(const std::string& path, int grace_ms);

}  // namespace orvix::platform
