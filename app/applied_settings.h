// What putting the settings into effect means for the main window, worked out without a
// window: the list's styles and font, the writers' working folder, the toolbar's look, the
// window's stacking. The window applies the result as it is; the choices live here.
#pragma once

#include <string>

#include "app/app_settings.h"
#include "app/font_text.h"

namespace orvix::app {

// Which rows show their file name underlined in single-click mode ("MouseSelection").
enum class TUnderline : uint8_t { kNone, kHot, kAll };

struct TListStyle {
  bool full_row_select = false;  // the whole row shows as selected, not only the file name
  bool grid_lines = false;
  bool single_click = false;  // a click opens (activates) the row
  bool hot_tracking = false;  // the row under the mouse is highlighted
  TUnderline underline = TUnderline::kNone;
  bool column_drag = true;  // columns can be reordered by dragging their headers
  bool info_tips = true;    // cut-off cell texts show in full as a tip
  bool operator==(const TListStyle&) const = default;
};

inline constexpr int kTextButtonWidth = 46, kTextButtonHeight = 36;
inline constexpr int kIconButtonSize = 21;

struct TToolbarLook {
  bool captions = true;
  int button_width = kTextButtonWidth;
  int button_height = kTextButtonHeight;
  bool tool_tips = true;
  bool flat = true;
  bool operator==(const TToolbarLook&) const = default;
};

struct TAppliedSettings {
  TListStyle list;
  // The list font: the list's own font with "FileListFont" laid over it.
  FontDescription font;
  bool font_given = false;  // "FileListFont" holds a font; otherwise the list keeps its own
  bool show_filter = false;
  TToolbarLook toolbar;
  bool stay_on_top = false;
  int mru_size = 8;
};

TListStyle ListStyleFor(const AppSettings& settings);
TToolbarLook ToolbarLookFor(const AppSettings& settings);
// base is the list's current font; an empty or partial "FileListFont" keeps what it lacks.
TAppliedSettings AppliedSettingsFor(const AppSettings& settings, const FontDescription& base);

// The writers' working folder: the configured folder when it exists or its last level can be
// created, otherwise system_temp. A relative or empty configured folder counts as not set.
std::string ChooseWorkingFolder(const std::string& configured, const std::string& system_temp);

}  // namespace orvix::app
