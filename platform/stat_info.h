// FileInfo from a struct stat, in the same form StatPath gives, for the calls that fill one
// (fstat, fstatat). Used inside platform/ only.
#pragma once

#include <sys/stat.h>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace orvix::platform {

// The device as FileInfo::dev holds it: major number in the high half, minor in the low.
uint64_t DeviceNumber(dev_t device);

// name (a bare name or a path) decides the hidden attribute. The creation time is the
// modification time: struct stat has no other.
FileInfo FileInfoFromStat(const struct stat& st, std::string_view name);

}  // namespace orvix::platform
