// What the main window keeps between runs besides AppSettings: its placement, the list's
// column layout, and the history lists of its drop-downs. Each is read and written in one
// registry transaction, so a half-written layout is never read back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive_view.h"
#include "platform/registry.h"

namespace orvix::app {

inline constexpr std::string_view kFormSection = "Form";
inline constexpr std::string_view kColumnsSection = "ArchiveView\\Columns";
inline constexpr std::string_view kFindSection = "Find";
inline constexpr int kFindHistorySize = 10;

struct TRect {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const TRect&) const = default;
};

// Under "\Software\Orvix\Form".
struct TWindowPlacement {
  TRect bounds;  // the normal (not maximised) position and size
  bool maximized = false;
  bool explorer_shown = true;  // "miExplorer.Checked"
  int explorer_width = 200;    // "paExplorer.Width"
  bool operator==(const TWindowPlacement&) const = default;
};

inline constexpr int kMinWindowWidth = 320, kMinWindowHeight = 240;

std::optional<TWindowPlacement> LoadWindowPlacement(platform::Registry& registry);
bool SaveWindowPlacement(platform::Registry& registry, const TWindowPlacement& placement);

// Where the window goes on a screen whose free area is screen: a maximised window at the
// screen's origin with its full size; otherwise no larger than the screen, no smaller than the
// minimum, and moved so that all of it is on the screen (a monitor unplugged since the last run
// must not leave the window out of reach).
TRect FitToScreen(const TWindowPlacement& placement, const TRect& screen);

// One column of the list: its place among the columns shown (0 = leftmost) and its width.
struct TColumnPlace {
  TColumnId id;
  int position = 0;
  int width = 0;
  bool operator==(const TColumnPlace&) const = default;
};

inline constexpr int kMinColumnWidth = 16, kMaxColumnWidth = 4000;

// Under "\Software\Orvix\ArchiveView\Columns": two integers per column, "<name>.Position" and
// "<name>.Width", named after the Sort menu's caption. Columns hidden now keep the values they
// had, so a column shown again comes back where it was. Values out of range are dropped.
std::vector<TColumnPlace> LoadColumnLayout(platform::Registry& registry);
bool ColumnLayoutExists(platform::Registry& registry);
bool SaveColumnLayout(platform::Registry& registry, const std::vector<TColumnPlace>& columns);

// The columns shown, left to right: saved positions first in their saved order, columns with no
// saved position after them in their usual order.
std::vector<TColumnId> OrderColumns(const std::vector<TColumnId>& shown,
                                    const std::vector<TColumnPlace>& saved);

// A drop-down history under "\Software\Orvix\" + section: string values "1".."max", newest first.
std::vector<std::string> LoadHistory(platform::Registry& registry, std::string_view section, int max);
bool SaveHistory(platform::Registry& registry, std::string_view section,
                 const std::vector<std::string>& items, int max);
// Puts text in front (an equal entry moves up) and cuts the list to max entries.
void PushHistory(std::vector<std::string>& items, const std::string& text, int max);

}  // namespace orvix::app
