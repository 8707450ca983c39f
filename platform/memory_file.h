// A file that lives in memory only (memfd_create) and is still reachable by a path, for code
// that opens its input by name: the fuzz targets hand their input to the directory reader so.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace orvix::platform {

class MemoryFile {
 public:
  // An empty file. Path() is "" when the system could not make one.
  MemoryFile();
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the whole contents; false when the file could not be written.
  bool Assign(std::span<const uint8_t> bytes);
  // "/proc/self/fd/N": opening it opens this file, in this process only.
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace orvix::platform
