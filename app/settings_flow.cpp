// TMainController: putting the settings into effect, and the switches the window stores at once.
#include "app/main_controller.h"
#include <utility>

#include "platform/temp_files.h"

namespace orvix::app {

void TMainController::ApplyRegSettings() {
  FontDescription base;
  LoadFontText(store_.Options().default_list_font, base);
  const TAppliedSettings applied = AppliedSettingsFor(settings_, base);
  writer_temp_folder_ = ChooseWorkingFolder(settings_.TemporaryFolder, platform::SystemTempDir());
  if (mru_.Items().size() > static_cast<size_t>(applied.mru_size)) {
    mru_.Trim(applied.mru_size);
    ui_.RecentFilesChanged();
  }
  if (interactive_) ui_.ApplySettings(applied);
  ApplyShortcuts(settings_, places_, std::exchange(menu_box_changed_, false));
  ApplyTrayAutostart(settings_, places_);
  ApplyTrayRunning(settings_, places_);
}

void TMainController::WindowActivated() {
  if (store_.ChangeCounter() == settings_counter_) return;
  AppSettings fresh;
  store_.LoadSettings(fresh);
  settings_counter_ = store_.ChangeCounter();
  if (fresh == settings_) return;
  settings_ = fresh;
  SettingsReloaded();
}

// The settings were read again: everything that follows them is built anew.
void TMainController::SettingsReloaded() {
  ApplyRegSettings();
  if (!interactive_) return;
  view_.GenerateColumns(settings_);
  ui_.SettingsChanged();
  if (!ArchiveFile().empty()) DisplayArchive(ArchiveFile(), true);
}

bool TMainController::SetToolbarOption(TToolbarOption option, bool on) {
  std::string_view name;
  switch (option) {
    case TToolbarOption::kButtonText:
      settings_.ButtonText = on;
      name = "ButtonText";
      break;
    case TToolbarOption::kToolTips:
      settings_.ToolTips = on;
      name = "ToolTips";
      break;
    case TToolbarOption::kFlatButtons:
      settings_.FlatButtons = on;
      name = "FlatButtons";
      break;
  }
  return store_.WriteRegBool("Toolbar", name, on);
}

}  // namespace orvix::app
