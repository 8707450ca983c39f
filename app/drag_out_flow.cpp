// TMainController: dragging rows out of the list. The selected entries are extracted into a
// private temporary folder (removed when the window closes), and the drag offers what was made
// there; a drop target copies or moves the files from it.
#include <algorithm>

#include "app/main_controller.h"
#include "platform/folders.h"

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
  if (const auto names = platform::ListFolder(folder)) {
    for (const auto& name : *names) paths.push_back(folder + "/" + name);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace orvix::app
