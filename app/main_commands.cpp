#include "app/main_commands.h"

#include <algorithm>

#include "app/main_controller.h"

namespace orvix::app {

namespace {

struct TCommandRow {
  TAction id;
  TCommandHandler run;
};

// Grouped as the menus are; the flow file that holds each handler is named in main_controller.h.
constexpr TCommandRow kCommandRows[] = {
    // File
    {acNewArchive, &TMainController::acNewArchiveExecute},
    {acOpenArchive, &TMainController::acOpenArchiveExecute},
    {acCloseArchive, &TMainController::acCloseArchiveExecute},
    {acRefresh, &TMainController::acRefreshExecute},
    {acExit, &TMainController::acExitExecute},
    // Actions
    {acExtract, &TMainController::acExtractExecute},
    {acDelete, &TMainController::acDeleteExecute},
    {acCancelTask, &TMainController::CancelRunningOperation},
    {acAdd, &TMainController::acAddExecute},
    {acPassword, &TMainController::acPasswordExecute},
    // Edit
    {acSelectAll, &TMainController::acSelectAllExecute},
    {acDeselectAll, &TMainController::acDeselectAllExecute},
    {acInvertSelection, &TMainController::acInvertSelectionExecute},
    {acSelectGroup, &TMainController::acSelectGroupExecute},
    {acDeselectGroup, &TMainController::acDeselectGroupExecute},
    {acFind, &TMainController::acFindExecute},
    {acFindNext, &TMainController::acFindNextExecute},
    // View
    {acShowExplorer, &TMainController::acShowExplorerExecute},
    {acShowFilter, &TMainController::acShowFilterExecute},
    {acViewLastOutput, &TMainController::acViewLastOutputExecute},
    // Options
    {acConfigure, &TMainController::acConfigureExecute},
    // Help
    {acAbout, &TMainController::acAboutExecute},
};

}  // namespace

TCommandHandler CommandHandler(TAction a) {
  const auto* row = std::find_if(std::begin(kCommandRows), std::end(kCommandRows),
                                 [a](const TCommandRow& r) { return r.id == a; });
  return row == std::end(kCommandRows) ? nullptr : row->run;
}

void TMainController::Execute(TAction a) {
  if (const TCommandHandler run = CommandHandler(a)) (this->*run)();
}

}  // namespace orvix::app
