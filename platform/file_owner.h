// Who owns a file: the numeric ids and the user and group names, as archive formats that
// record ownership (TAR) store them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvix::platform {

struct FileOwner {
  uint32_t uid = 0;
  uint32_t gid = 0;
  std::string user;   // empty when the id has no name here
  std::string group;
};

// The owner of path itself (a symbolic link's own owner); nullopt when it cannot be examined.
std::optional<FileOwner> OwnerOf(const std::string& path);

}  // namespace orvix::platform
