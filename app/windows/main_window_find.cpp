// TfmMain as TFindUi: the Find dialog.
#include "app/windows/main_window.h"

#include "app/windows/find_dialog.h"

namespace orvix::windows {

using app::TFindCriteria;

bool TfmMain::AskFindCriteria(const std::vector<std::string>& history, TFindCriteria& criteria) {
  TfmFind dialog(this);
  dialog.SetHistory(history);
  if (dialog.exec() != QDialog::Accepted) return false;
  criteria = dialog.Criteria();
  return true;
}

}  // namespace orvix::windows
