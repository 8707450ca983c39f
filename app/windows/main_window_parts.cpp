// TfmMain as TWindowUi: the filter bar and folder tree switches, the "View Last Output" and
// About windows, closing.
#include "app/windows/main_window.h"

#include <QAction>
#include <QMessageBox>
#include <QTreeWidget>

#include "app/windows/last_output_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using enum app::TAction;

void TfmMain::ToggleFilterBar() {
  const bool show = !filter_bar_->isVisible();
  filter_bar_->setVisible(show);
  actions_[acShowFilter]->setChecked(show);
  actions_[acShowFilter]->setText(show ? tr("Hide &Filter") : tr("Show &Filter"));
}

void TfmMain::ToggleExplorer() {
  const bool show = !tree_->isVisible();
  tree_->setVisible(show);
  actions_[acShowExplorer]->setChecked(show);
  actions_[acShowExplorer]->setText(show ? tr("Hide E&xplorer") : tr("Show E&xplorer"));
}

void TfmMain::ShowLastOutput(const std::string& text) {
  last_output_->SetText(Q(text));
  last_output_->show();
  last_output_->raise();
}

void TfmMain::ShowAbout() {
  QMessageBox::about(this, tr("About Orvix"), tr("Orvix 2.8\nA desktop archive manager."));
}

void TfmMain::CloseMainWindow() {
  close();
}

}  // namespace orvix::windows
