// Read-only file handles and file metadata: the one place that opens and stats files for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvix::platform {

// DOS attribute bits as archives store them.
inline constexpr uint32_t kDosReadOnly = 0x01;
inline constexpr uint32_t kDosHidden = 0x02;
inline constexpr uint32_t kDosSystem = 0x04;
inline constexpr uint32_t kDosVolumeId = 0x08;
inline constexpr uint32_t kDosDirectory = 0x10;
inline constexpr uint32_t kDosArchive = 0x20;

// An open file descriptor that is closed when the object goes away. Move-only.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a regular file for reading, denying other writers: it takes a shared flock without
  // waiting and fails with EWOULDBLOCK while another process holds an exclusive lock (a writer
  // that locks its target). Directories fail with EISDIR; FIFOs, sockets and devices with ENODEV,
  // and opening one never blocks. On failure the result is not open and *error (when given) and
  // errno hold the reason.
  static File OpenRead(const std::string& path, int* error = nullptr);

  // Takes ownership of an open descriptor (or -1).
  static File Adopt(int fd) { return File(fd); }

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Current size in bytes, -1 on failure.
  int64_t Size() const;

  // Reads up to n bytes at offset, looping over short reads and EINTR. Returns the bytes read
  // (fewer only at end of file) or -1 with errno set.
  int64_t ReadAt(int64_t offset, void* buf, std::size_t n) const;

  // Closes now; returns false when close reported an error.
  bool Close();

  // Gives up ownership and returns the descriptor.
  int Release();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct FileInfo {
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970-01-01 UTC
  int64_t btime = 0;  // creation time; the modification time where the file system keeps none
  uint32_t mode = 0;  // st_mode: type and permission bits
  uint32_t dos_attributes = 0;
  bool is_directory = false;
  bool is_regular = false;
  bool is_symlink = false;  // the object examined is a link: only with follow_links = false
  uint64_t dev = 0;
  uint64_t ino = 0;
};

// Metadata of path; nullopt (errno set) when it cannot be examined. With follow_links a symbolic
// link describes its target, without it the link itself (lstat).
std::optional<FileInfo> StatPath(const std::string& path, bool follow_links = true);

// The absolute path of path with every symbolic link, "." and ".." resolved; nullopt (errno
// set) when some part of it does not exist or cannot be searched.
std::optional<std::string> RealPath(const std::string& path);

// DOS attributes of a file with this mode and name (a bare name or a path; the last component
// counts): read-only when the owner may not write, hidden for dotfiles, directory, and the
// archive bit set on every regular file because Linux keeps no such flag.
uint32_t DosAttributes(uint32_t mode, std::string_view name);

}  // namespace orvix::platform
