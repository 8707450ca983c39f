#include "app/file_names.h"

#include "platform/file.h"

namespace orvix::app {

bool FileExists(const std::string& path) {
  auto info = platform::StatPath(path);
  return info && info->is_regular;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace orvix::app
