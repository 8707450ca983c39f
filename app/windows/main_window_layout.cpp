// TfmMain: the list's columns (shown, placed, sized) and the window's placement, kept
// between runs.
#include "app/windows/main_window.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

#include "app/windows/archive_list_model.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::ColumnInfo;
using app::FitToScreen;
using app::kColumns;
using app::OrderColumns;
using app::TColumnId;
using app::TColumnInfo;
using app::TColumnPlace;
using app::TRect;
using app::TWindowPlacement;
using enum app::TAction;

void TfmMain::BuildColumnMenu() {
  column_menu_ = new QMenu(this);
  for (const TColumnInfo& info : kColumns) {
    if (!info.setting) continue;  // the file name is always shown
    QAction* a = column_menu_->addAction(Q(info.sort_caption));
    a->setCheckable(true);
    a->setData(static_cast<int>(info.id));
    connect(a, &QAction::triggered, this, [this, id = info.id](bool on) { ToggleColumn(id, on); });
  }
  connect(list_->horizontalHeader(), &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { column_menu_->popup(list_->horizontalHeader()->mapToGlobal(pos)); });
}

// A column switched on or off from the header's menu; the other columns keep their places.
void TfmMain::ToggleColumn(TColumnId id, bool on) {
  if (!ColumnInfo(id).setting) return;
  controller_->SetColumnShown(id, on, CurrentColumnLayout());
  model_->Reset();
  LayOutColumns();
  UpdateSortIndicator();
}

int TfmMain::DefaultColumnWidth(TColumnId id) const {
  const QFontMetrics metrics = list_->fontMetrics();
  const int padding = 2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 16;
  int width = ColumnInfo(id).width;
  // The date column holds "yyyy-MM-dd HH:mm" in every font the list may be given.
  if (id == TColumnId::Date) width = std::max(width, metrics.horizontalAdvance("0000-00-00 00:00") + padding);
  return width;
}

std::vector<TColumnPlace> TfmMain::CurrentColumnLayout() const {
  std::vector<TColumnPlace> layout;
  const QHeaderView* header = list_->horizontalHeader();
  for (int i = 0; i < model_->columnCount(); ++i)
    layout.push_back({model_->ColumnAt(i), header->visualIndex(i), header->sectionSize(i)});
  return layout;
}

void TfmMain::LayOutColumns() {
  const std::vector<TColumnPlace> saved = controller_->SavedColumnLayout();
  QHeaderView* header = list_->horizontalHeader();
  const std::vector<TColumnId>& shown = controller_->View().Columns();
  for (int i = 0; i < model_->columnCount(); ++i) {
    const TColumnId id = model_->ColumnAt(i);
    auto it = std::find_if(saved.begin(), saved.end(), [id](const TColumnPlace& c) { return c.id == id; });
    list_->setColumnWidth(i, it != saved.end() ? it->width : DefaultColumnWidth(id));
  }
  const std::vector<TColumnId> order = OrderColumns(shown, saved);
  for (int v = 0; v < static_cast<int>(order.size()); ++v) {
    const int logical = model_->SectionOf(order[v]);
    if (logical >= 0) header->moveSection(header->visualIndex(logical), v);
  }
  for (QAction* a : column_menu_->actions()) {
    const TColumnInfo& info = ColumnInfo(static_cast<TColumnId>(a->data().toInt()));
    a->setChecked(controller_->Settings().*info.setting);
  }
}

void TfmMain::RestorePlacement() {
  const std::optional<TWindowPlacement> placement = controller_->SavedWindowPlacement();
  if (!placement) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const TRect fitted = FitToScreen(*placement, {area.x(), area.y(), area.width(), area.height()});
  const TRect normal =
      FitToScreen({placement->bounds, false, true, 0}, {area.x(), area.y(), area.width(), area.height()});
  setGeometry(normal.left, normal.top, normal.width, normal.height);
  if (placement->maximized) {
    setGeometry(fitted.left, fitted.top, fitted.width, fitted.height);
    setWindowState(windowState() | Qt::WindowMaximized);
  }
  tree_->setVisible(placement->explorer_shown);
  actions_[acShowExplorer]->setChecked(placement->explorer_shown);
  actions_[acShowExplorer]->setText(placement->explorer_shown ? tr("Hide E&xplorer") : tr("Show E&xplorer"));
  const int total = std::max(splitter_->width(), normal.width);
  splitter_->setSizes({placement->explorer_width, std::max(total - placement->explorer_width, 100)});
}

void TfmMain::SaveWindowState() {
  TWindowPlacement p;
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  p.bounds = {normal.x(), normal.y(), normal.width(), normal.height()};
  p.maximized = isMaximized();
  p.explorer_shown = !tree_->isHidden();
  const QList<int> sizes = splitter_->sizes();
  if (p.explorer_shown && !sizes.isEmpty() && sizes.front() > 0) p.explorer_width = sizes.front();
  controller_->SaveWindowLayout(p, CurrentColumnLayout());
}

}  // namespace orvix::windows
