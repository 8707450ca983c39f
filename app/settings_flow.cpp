// TMainController: putting the settings into effect, and the switches the window stores at once.
#include "app/main_controller.h"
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
