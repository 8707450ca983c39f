#include "platform/directory_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string_view>

#include "platform/stat_info.h"

namespace orvix::platform {

bool ListDirectory(const std::string& path, const FileInfo& expected, bool follow_link,
                   std::vector<DirectoryEntry>& out) {
  int fd =
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | (follow_link ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || DeviceNumber(st.st_dev) != expected.dev || st.st_ino != expected.ino) {
    ::close(fd);
    errno = ESTALE;
    return false;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  out.clear();
  errno = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // An entry that vanished between readdir and here is simply no longer there.
    if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
      out.push_back({std::string(name), FileInfoFromStat(st, name)});
    errno = 0;
  }
  int error = errno;
  ::closedir(dir);
  if (error != 0) {
    errno = error;
    return false;
  }
  return true;
}

}  // namespace orvix::platform
