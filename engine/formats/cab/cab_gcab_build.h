// Builds a cabinet with libgcab: files in folders of one compression (none or MSZIP), a new
// folder before one would pass the format's 65,535 data blocks, written to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvix::cab {

struct CabSourceFile {
  std::string disk_path;
  std::string name;  // internal form ("/" separators): libgcab stores it with "\"
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970 UTC
  uint32_t attributes = 0x20;
};

// The largest file a cabinet holds: one folder's worth of data blocks.
inline constexpr int64_t kCabBlockSize = 32768;
inline constexpr int64_t kCabMaxFolderBytes = int64_t{65535} * kCabBlockSize;

// Writes the cabinet to path; false with why set (libgcab's message) on a failure.
bool BuildCabinet(const std::vector<CabSourceFile>& files, bool mszip, const std::string& path, std::string& why);

}  // namespace orvix::cab
