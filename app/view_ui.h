// What the window shows again when the view model or the commands changed.
#pragma once

#include "app/main_actions.h"

namespace orvix::app {

class TViewUi {
 public:
  virtual ~TViewUi() = default;

  // The view model changed: rows reset, tree rebuilt, selection set by a command.
  virtual void RowsChanged() = 0;
  virtual void TreeChanged() = 0;
  virtual void SelectionChanged() = 0;
  // A found row: make it visible and focus the list.
  virtual void ShowRow(int row) = 0;
  virtual void ActionsChanged(const TActionStates& states) = 0;
  virtual void RecentFilesChanged() = 0;
};

}  // namespace orvix::app
