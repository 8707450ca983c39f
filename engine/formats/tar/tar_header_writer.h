// The blocks TTar writes in front of a member's data, in the GNU layout (magic "ustar  "):
// a name or link target past 100 bytes goes into a ././@LongLink block of its own ('L', 'K')
// before the header, and a number too large for its octal field (sizes of 8 GiB and more,
// times before 1970 or far ahead, large ids) is written in base-256.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::tar {

struct TarHeaderFields {
  std::string name;  // stored name, "/" separators; a folder's ends in "/"
  std::string link;  // a symbolic link's target
  char type = '0';
  uint32_t mode = 0;  // permission bits (and set-id bits)
  uint32_t uid = 0, gid = 0;
  std::string user, group;
  uint64_t size = 0;
  int64_t mtime = 0;
};

// The metadata blocks and the header, a multiple of 512 bytes.
std::string TarHeaderGroup(const TarHeaderFields& fields);

}  // namespace orvix::tar
