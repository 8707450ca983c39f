#include "app/add_items.h"

#include "app/file_names.h"
#include "engine/core/file_scan.h"
#include "platform/file.h"

namespace orvix::app {

namespace {

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string Absolute(const std::string& path, const std::string& working_folder) {
  if (!path.empty() && path[0] == '/') return path;
  return (working_folder.empty() || working_folder.back() == '/' ? working_folder : working_folder + "/") + path;
}

// Every folder below root (not root itself), links to folders not followed.
std::vector<std::string> FoldersBelow(const std::string& root) {
  std::vector<std::string> found;
  TFileScan folders;
  folders.SetFileSpec({root + "/*"});
  folders.SetAttributes({fsDirectory});
  folders.SetUpdateList(true);
  folders.OnFoundEntry = [&](const TFileObject& f) {
    if (f.attributes & kDosDirectory) found.push_back(f.Path());
  };
  folders.Scan();
  return found;
}

}  // namespace

std::string CommonParent(const std::vector<std::string>& folders) {
  if (folders.empty()) return "/";
  std::string common = folders.front();
  for (const std::string& f : folders) {
    while (!(f == common || (f.starts_with(common) && (common == "/" || f[common.size()] == '/')))) {
      const std::size_t slash = common.rfind('/');
      common = slash == 0 || slash == std::string::npos ? "/" : common.substr(0, slash);
    }
  }
  return common;
}

TAddMasks AddMasksFor(const std::vector<std::string>& items, bool recurse_wildcards,
                    const std::string& working_folder) {
  TAddMasks chosen;
  std::vector<std::string> parents;
  for (const std::string& given : items) {
    std::string path = Absolute(given, working_folder);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string folder = FolderOf(path);
    const std::string parent = folder.empty() ? "/" : folder;
    const auto info = platform::StatPath(path);
    if (!info && HasWildcard(FileNameOf(path))) {
      parents.push_back(parent);
      chosen.masks.push_back(path);
      if (recurse_wildcards)
        for (const std::string& below : FoldersBelow(parent)) chosen.masks.push_back(below + "/" + FileNameOf(path));
      continue;
    }
    if (!info) {
      chosen.missing.push_back(path);
      continue;
    }
    parents.push_back(parent);
    if (!info->is_directory) {
      chosen.masks.push_back(path);
      continue;
    }
    // Each folder its own mask: a chosen file's name never pulls in files of that name below.
    chosen.masks.push_back(path + "/*");
    for (const std::string& below : FoldersBelow(path)) chosen.masks.push_back(below + "/*");
  }
  chosen.base_folder = CommonParent(parents);
  if (chosen.base_folder.back() != '/') chosen.base_folder.push_back('/');
  return chosen;
}

}  // namespace orvix::app
