#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/io_loop.h"
#include "platform/stat_info.h"

namespace orvix::platform {

namespace {

File Fail(int code, int* error) {
  if (error) *error = code;
  errno = code;
  return File();
}

std::string_view LastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The fields that follow from mode and name.
void FillDerived(FileInfo& info, std::string_view name) {
  info.is_directory = S_ISDIR(info.mode);
  info.is_regular = S_ISREG(info.mode);
  info.is_symlink = S_ISLNK(info.mode);
  info.dos_attributes = DosAttributes(info.mode, name);
}

}  // namespace

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File File::OpenRead(const std::string& path, int* error) {
  if (path.empty()) return Fail(ENOENT, error);
  // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO; the flag is
  // cleared again once fstat has shown a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(errno, error);
  File file(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(errno, error);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR, error);
  if (!S_ISREG(st.st_mode)) return Fail(ENODEV, error);
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno, error);
  // A shared lock lets other readers in and keeps a cooperating writer (which takes LOCK_EX)
  // out while we read. File systems without flock support (ENOLCK, EINVAL) do not stop reading.
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Fail(EWOULDBLOCK, error);
    break;
  }
  if (error) *error = 0;
  return file;
}

int64_t File::Size() const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  struct stat st;
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

int64_t File::ReadAt(int64_t offset, void* buf, std::size_t n) const {
  if (fd_ < 0) {
    errno = EBADF;
    return -1;
  }
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return PreadFully(fd_, buf, n, offset);
}

bool File::Close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

int File::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

std::optional<FileInfo> StatPath(const std::string& path, bool follow_links) {
  if (path.empty()) {
    errno = ENOENT;
    return std::nullopt;
  }
  FileInfo info;
  struct statx stx;
  int flags = AT_NO_AUTOMOUNT | (follow_links ? 0 : AT_SYMLINK_NOFOLLOW);
  if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0) {
    info.size = static_cast<int64_t>(stx.stx_size);
    info.mtime = stx.stx_mtime.tv_sec;
    info.btime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : info.mtime;
    info.mode = stx.stx_mode;
    info.dev = (static_cast<uint64_t>(stx.stx_dev_major) << 32) | stx.stx_dev_minor;
    info.ino = stx.stx_ino;
  } else {
    if (errno != ENOSYS) return std::nullopt;
    // Kernels before 4.11 have no statx; they have no creation time either.
    struct stat st;
    int rc = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return std::nullopt;
    return FileInfoFromStat(st, path);
  }
  FillDerived(info, path);
  return info;
}

uint64_t DeviceNumber(dev_t device) {
  return (static_cast<uint64_t>(major(device)) << 32) | minor(device);
}

FileInfo FileInfoFromStat(const struct stat& st, std::string_view name) {
  FileInfo info;
  info.size = static_cast<int64_t>(st.st_size);
  info.mtime = st.st_mtim.tv_sec;
  info.btime = info.mtime;
  info.mode = st.st_mode;
  info.dev = DeviceNumber(st.st_dev);
  info.ino = st.st_ino;
  FillDerived(info, name);
  return info;
}

std::optional<std::string> RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string result = real;
  std::free(real);
  return result;
}

uint32_t DosAttributes(uint32_t mode, std::string_view name) {
  uint32_t attributes = 0;
  if (!(mode & S_IWUSR)) attributes |= kDosReadOnly;
  std::string_view last = LastComponent(name);
  if (!last.empty() && last.front() == '.' && last != "." && last != "..") attributes |= kDosHidden;
  if (S_ISDIR(mode)) attributes |= kDosDirectory;
  if (S_ISREG(mode)) attributes |= kDosArchive;
  return attributes;
}

}  // namespace orvix::platform
