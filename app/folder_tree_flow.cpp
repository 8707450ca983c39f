// TMainController: the folder tree beside the list, and choosing a folder in it.
#include <algorithm>

#include "app/file_names.h"
#include "app/main_controller.h"
#include "engine/core/mask.h"

namespace orvix::app {

void TMainController::RebuildTree() {
  std::vector<std::string> folders;
  const bool whole_archive =
      current_folder_.empty() && tree_node_ == 0 && (filter_text_.empty() || filter_text_ == kDefaultFilter);
  if (whole_archive) {
    // The listing just saw every entry: its folders are the tree's, no second pass needed.
    folders = view_.SeenFolders();
  } else {
    std::vector<std::string> names;
    dorTree_.FileSpec() = {std::string(kDefaultFilter)};
    dorTree_.GetFileList(names);
    for (const std::string& name : names) {
      std::string dir(DirPart(name));
      if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    }
  }
  view_.Tree().Build(FileNameOf(ArchiveFile()), folders);
  tree_node_ = 0;
  ui_.TreeChanged();
}

void TMainController::SelectTreeNode(int node) {
  const auto& nodes = view_.Tree().Nodes();
  if (node < 0 || node >= static_cast<int>(nodes.size())) return;
  tree_node_ = node;
  const std::string& path = nodes[node].data.FolderPath;
  current_folder_ = path.empty() ? std::string() : path + "/";
  DisplayArchive(ArchiveFile(), false);
}

void TMainController::CollapseAll() {
  current_folder_.clear();
  tree_node_ = 0;
  DisplayArchive(ArchiveFile(), false);
}

void TMainController::acShowExplorerExecute() {
  ui_.ToggleExplorer();
}

}  // namespace orvix::app
