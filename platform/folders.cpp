#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/directory_list.h"
#include "platform/file.h"

namespace orvix::platform {

std::optional<std::vector<std::string>> ListFolder(const std::string& path) {
  std::optional<FileInfo> folder = StatPath(path);
  std::vector<DirectoryEntry> entries;
  if (!folder || !ListDirectory(path, *folder, /*follow_link=*/true, entries)) return std::nullopt;
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (DirectoryEntry& e : entries) names.push_back(std::move(e.name));
  return names;
}

bool CreateFolder(const std::string& path, uint32_t mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
  if (errno != EEXIST) return false;
  std::optional<FileInfo> existing = StatPath(path);
  return existing && existing->is_directory;
}

}  // namespace orvix::platform
