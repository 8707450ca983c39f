// The main window's own parts that commands switch or show: the filter bar, the folder tree,
// the "View Last Output" and About windows, and closing the window itself.
#pragma once

#include <string>

namespace orvix::app {

class TWindowUi {
 public:
  virtual ~TWindowUi() = default;

  // Shows the filter bar or the folder tree when hidden, hides it when shown.
  virtual void ToggleFilterBar() = 0;
  virtual void ToggleExplorer() = 0;
  // The "View Last Output" window showing text.
  virtual void ShowLastOutput(const std::string& text) = 0;
  virtual void ShowAbout() = 0;
  // Closes the main window the way its close button does (which asks CanClose).
  virtual void CloseMainWindow() = 0;
};

}  // namespace orvix::app
