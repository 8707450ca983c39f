#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/io_loop.h"

namespace orvix::platform {

MemoryFile::MemoryFile() {
  fd_ = ::memfd_create("orvix-memory-file", MFD_CLOEXEC);
  if (fd_ >= 0) path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool MemoryFile::Assign(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || ::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
  return WriteFully(fd_, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

}  // namespace orvix::platform
