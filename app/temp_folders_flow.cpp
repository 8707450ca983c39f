// TMainController: the program's private temporary folders, and those a crashed run left.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/main_controller.h"
#include "platform/temp_files.h"

namespace orvix {

namespace {

// Temporary folders carry the process id, so a later start can tell a crashed run's folders
// from those of a program still running.
std::string TempFolderPrefix() {
  return "zf_" + std::to_string(::getpid()) + "_";
}

}  // namespace

std::string TMainController::MakeTempFolder() {
  std::string folder = platform::MakeTempDir(TempFolderPrefix());
  if (!folder.empty()) temp_folders_.push_back(folder);
  return folder;
}

void TMainController::RemoveTempFolders() {
  for (const std::string& folder : temp_folders_) platform::RemoveTree(folder);
  temp_folders_.clear();
}

void TMainController::RemoveStaleTempFolders() {
  const std::string root = platform::TempDirRoot();
  if (root.empty()) return;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind("zf_", 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + 3, &end, 10);
    if (pid <= 0 || !end || *end != '_') continue;
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) stale.push_back(root + "/" + name);
  }
  ::closedir(dir);
  for (const std::string& path : stale) platform::RemoveTree(path);
}

}  // namespace orvix
