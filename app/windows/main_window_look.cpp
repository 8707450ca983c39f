// TfmMain as TLookUi: the settings put into effect in the list, the filter bar, the toolbar
// and the window's stacking.
#include "app/windows/main_window.h"

#include <QAction>
#include <QHeaderView>
#include <QTableView>

#include "app/windows/list_look.h"

namespace orvix::windows {

using app::TAppliedSettings;
using app::TListStyle;
using enum app::TAction;

void TfmMain::ApplySettings(const TAppliedSettings& applied) {
  applied_ = applied;
  list_->setUpdatesEnabled(false);
  const TListStyle& style = applied.list;
  delegate_->SetStyle(style);
  list_->setShowGrid(style.grid_lines);
  list_->horizontalHeader()->setSectionsMovable(style.column_drag);
  if (applied.font_given) {
    list_->setFont(FontFromDescription(applied.font, list_base_font_));
    QPalette palette = list_->palette();
    palette.setColor(QPalette::Text, ColorFromBgr(applied.font.color));
    list_->setPalette(palette);
  } else {
    list_->setFont(list_base_font_);
    list_->setPalette(QPalette());
  }
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setUpdatesEnabled(true);

  filter_bar_->setVisible(applied.show_filter);
  actions_[acShowFilter]->setChecked(applied.show_filter);
  actions_[acShowFilter]->setText(applied.show_filter ? tr("Hide &Filter") : tr("Show &Filter"));
  if (toolbar_) GenerateToolbar();

  const bool on_top = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  if (on_top != applied.stay_on_top) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, applied.stay_on_top);
    if (visible) show();  // changing the flags hides a shown window
  }
}

}  // namespace orvix::windows
