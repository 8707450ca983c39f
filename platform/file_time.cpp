#include "platform/file_time.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace orvix::platform {

bool SetModificationTime(const std::string& path, int64_t unix_seconds) {
  const struct timespec times[2] = {{static_cast<time_t>(unix_seconds), 0}, {static_cast<time_t>(unix_seconds), 0}};
  return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace orvix::platform
