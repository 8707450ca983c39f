// TMainController: the program's private temporary folders, and those a crashed run left.
#include <cstdlib>

#include "app/main_controller.h"
#include "platform/folders.h"
#include "platform/processes.h"
#include "platform/temp_files.h"

namespace orvix::app {

namespace {

// Temporary folders carry the process id, so a later start can tell a crashed run's folders
// from those of a program still running.
std::string TempFolderPrefix() {
  return "zf_" + std::to_string(platform::CurrentProcessId()) + "_";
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
  const auto names = platform::ListFolder(root);
  if (!names) return;
  std::vector<std::string> stale;
  for (const std::string& name : *names) {
    if (name.rfind("zf_", 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + 3, &end, 10);
    if (pid <= 0 || !end || *end != '_') continue;
    if (!platform::ProcessIsAlive(pid)) stale.push_back(root + "/" + name);
  }
  for (const std::string& path : stale) platform::RemoveTree(path);
}

}  // namespace orvix::app
