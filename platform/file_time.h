// Setting a file's date after it was written.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::platform {

// Sets a file's modification and access times to unix_seconds (links followed); false, with
// errno set, when it cannot.
bool SetModificationTime(const std::string& path, int64_t unix_seconds);

}  // namespace orvix::platform
