// TMainController: dragging rows out of the list. The selected entries are extracted into a
// private temporary folder (removed when the window closes) with their stored folders, and the
// drag offers each selected row's own file there, so that a row from a folder of the archive
// arrives as that file alone; a drop target copies or moves the files from it.
#include <algorithm>

#include "app/main_controller.h"
#include "platform/file.h"

namespace orvix::app {

std::vector<std::string> TMainController::ExtractSelectionForDrag() {
  if (ArchiveFile().empty() || view_.SelectedCount() == 0) return {};
  const std::string folder = MakeTempFolder();
  if (folder.empty()) return {};
  const TExtractOutcome outcome = CmdExtractSelected(folder, true);
  // A drag carries only a complete extraction: anything less is told, and nothing is dragged.
  if (!outcome.ran) return {};
  if (!outcome.Clean()) {
    ui_.ShowMessage(outcome.cancelled ? TMsgKind::mkInformation : TMsgKind::mkError, TMsgButtons::mbOK,
                    ExtractResultText(outcome));
    return {};
  }
  std::vector<std::string> paths;
  for (const std::string& name : SelectedNames()) {
    const std::string path = folder + "/" + name;
    if (platform::StatPath(path, false)) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace orvix::app
