// TMainController: the configuration dialog and what follows its OK.
#include "app/main_controller.h"

#include "app/file_associations.h"

namespace orvix::app {

void TMainController::acConfigureExecute() {
  CmdConfigure(0);
}

void TMainController::CmdConfigure(int index) {
  // The dialog starts from the store as it is now, which may hold changes another program made
  // since this one read it; what it saves is measured against this reading.
  AppSettings opened;
  store_.LoadSettings(opened);
  TConfigRequest request;
  request.page = ConfigPageFromIndex(index);
  request.facts = DesktopFactsFor(places_, store_.HasMachineWriteAccess());
  // With a packaged menu entry the box shows what the menu shows.
  if (request.facts.packaged_menu_entry) opened.ShortcutStartMenu = PackagedEntryShown(places_);
  AppSettings edited = opened;

  request.accept = [this](const AppSettings& s) {
    auto problem = CheckConfiguration(s, ProgramExists);
    if (problem) ui_.ShowMessage(problem->kind, TMsgButtons::mbOK, std::string(problem->text));
    return problem;
  };
  bool associations_visited = false;
  if (!ui_.EditConfiguration(request, edited, associations_visited)) return;

  menu_box_changed_ = opened.ShortcutStartMenu != edited.ShortcutStartMenu;
  bool saved = store_.SaveSettings(opened, edited);
  // Puts into effect only the association boxes that changed (they change only on their page).
  saved &= ApplyFileAssociations(store_, places_, opened, edited);
  if (!saved) ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, std::string(kSaveFailedText));
  // Read back: the result holds this dialog's changes and every other program's.
  store_.LoadSettings(settings_);
  settings_counter_ = store_.ChangeCounter();
  SettingsReloaded();
}

}  // namespace orvix::app
