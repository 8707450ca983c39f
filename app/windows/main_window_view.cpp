// TfmMain as TViewUi: the list, the folder tree and the commands' states follow the
// controller; clicks in them go back to it.
#include "app/windows/main_window.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

#include "app/windows/archive_list_model.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TActionStates;
using app::TArchiveView;
using app::TSortState;
using app::TTreeNode;
using enum app::TAction;

void TfmMain::RowsChanged() {
  syncing_selection_ = true;
  model_->Reset();
  syncing_selection_ = false;
  SelectionChanged();
}

void TfmMain::TreeChanged() {
  filling_tree_ = true;
  tree_->clear();
  const auto& nodes = controller_->View().Tree().Nodes();
  std::vector<QTreeWidgetItem*> items(nodes.size(), nullptr);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const TTreeNode& n = nodes[i];
    QTreeWidgetItem* item = n.parent < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(items[n.parent]);
    item->setText(0, Shown(n.text));
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setIcon(0, QIcon::fromTheme(n.data.IsShowAll ? "view-list-details" : "folder"));
    items[i] = item;
  }
  tree_->expandAll();
  if (!items.empty()) {
    const int selected = controller_->SelectedTreeNode();
    items[selected >= 0 && selected < static_cast<int>(items.size()) ? selected : 0]->setSelected(true);
  }
  filling_tree_ = false;
}

void TfmMain::SelectionChanged() {
  // Mirror the view model's selection as row ranges: one range per run of selected rows.
  const TArchiveView& view = controller_->View();
  QItemSelection selection;
  const int rows = view.RowCount();
  const int last_column = std::max(0, model_->columnCount() - 1);
  for (int row = 0; row < rows;) {
    if (!view.Selected(row)) {
      ++row;
      continue;
    }
    int end = row;
    while (end + 1 < rows && view.Selected(end + 1)) ++end;
    selection.select(model_->index(row, 0), model_->index(end, last_column));
    row = end + 1;
  }
  syncing_selection_ = true;
  list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  syncing_selection_ = false;
}

void TfmMain::ShowRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  list_->scrollTo(index);
  syncing_selection_ = true;
  list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  syncing_selection_ = false;
  list_->setFocus();
}

void TfmMain::ActionsChanged(const TActionStates& states) {
  for (int i = 0; i < kActionCount; ++i) actions_[i]->setEnabled(states[i]);
  sort_menu_->setEnabled(states[acSort]);
}

void TfmMain::RecentFilesChanged() {
  recent_menu_->clear();
  int n = 0;
  for (const std::string& path : mru_.Items()) {
    QAction* a = recent_menu_->addAction(QString("&%1 %2").arg(++n).arg(Q(path)));
    connect(a, &QAction::triggered, this, [this, path] { controller_->OpenRecentFile(path); });
  }
  recent_menu_->setEnabled(n > 0);
}

void TfmMain::ListSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
  if (syncing_selection_) return;
  TArchiveView& view = controller_->View();
  for (const QItemSelectionRange& r : deselected) {
    for (int row = r.top(); row <= r.bottom(); ++row) view.SetSelected(row, false);
  }
  for (const QItemSelectionRange& r : selected) {
    for (int row = r.top(); row <= r.bottom(); ++row) view.SetSelected(row, true);
  }
  controller_->ListSelectionChanged();
}

void TfmMain::TreeSelectionChanged() {
  if (filling_tree_) return;
  const QList<QTreeWidgetItem*> items = tree_->selectedItems();
  if (items.isEmpty()) return;
  controller_->SelectTreeNode(items.front()->data(0, Qt::UserRole).toInt());
}

void TfmMain::HeaderClicked(int section) {
  if (section < 0 || section >= model_->columnCount()) return;
  controller_->SortByHeader(model_->ColumnAt(section));
  UpdateSortIndicator();
}

void TfmMain::UpdateSortIndicator() {
  const TSortState& s = controller_->View().Sort();
  list_->horizontalHeader()->setSortIndicator(model_->SectionOf(s.column),
                                              s.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace orvix::windows
