#include "app/applied_settings.h"

#include "platform/file.h"
#include "platform/folders.h"

namespace orvix::app {

namespace {

bool IsFolder(const std::string& path) {
  const auto info = platform::StatPath(path);
  return info && info->is_directory;
}

}  // namespace

TListStyle ListStyleFor(const AppSettings& s) {
  TListStyle style;
  style.full_row_select = s.FullRowSelect;
  style.grid_lines = s.ShowGridLines;
  style.column_drag = true;
  style.info_tips = true;
  if (!s.DoubleClickSel) {
    style.single_click = true;
    style.hot_tracking = true;
    switch (s.MouseSelection) {
      case 2:
        style.underline = TUnderline::kNone;
        break;
      case 3:
        style.underline = TUnderline::kAll;
        break;
      default:  // 1, and anything a hand-edited store holds
        style.underline = TUnderline::kHot;
        break;
    }
  }
  return style;
}

TToolbarLook ToolbarLookFor(const AppSettings& s) {
  TToolbarLook look;
  look.captions = s.ButtonText;
  look.button_width = s.ButtonText ? kTextButtonWidth : kIconButtonSize;
  look.button_height = s.ButtonText ? kTextButtonHeight : kIconButtonSize;
  look.tool_tips = s.ToolTips;
  look.flat = s.FlatButtons;
  return look;
}

TAppliedSettings AppliedSettingsFor(const AppSettings& s, const FontDescription& base) {
  TAppliedSettings a;
  a.list = ListStyleFor(s);
  a.font = base;
  LoadFontText(s.FileListFont, a.font);
  a.font_given = !s.FileListFont.empty();
  a.show_filter = s.ShowFilter;
  a.toolbar = ToolbarLookFor(s);
  a.stay_on_top = s.StayOnTop;
  a.mru_size = s.MRUList < 0 ? 0 : s.MRUList > 10 ? 10 : s.MRUList;
  return a;
}

std::string ChooseWorkingFolder(const std::string& configured, const std::string& system_temp) {
  std::string folder = configured;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || folder.front() != '/') return system_temp;
  if (IsFolder(folder)) return folder;
  // One level only: a folder whose parent is missing is most likely a typing error.
  if (platform::CreateFolder(folder, 0700)) return folder;
  return system_temp;
}

}  // namespace orvix::app
