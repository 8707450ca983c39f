#include "app/windows/list_look.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QToolTip>
#include <cmath>

namespace orvix::windows {

using app::FontDescription;
using app::TListStyle;
using app::TUnderline;

QColor ColorFromBgr(int32_t bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

int32_t BgrFromColor(const QColor& color) {
  return static_cast<int32_t>(static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
                              static_cast<uint32_t>(color.blue()) << 16);
}

QFont FontFromDescription(const FontDescription& d, const QFont& base) {
  QFont font = base;
  if (!d.name.empty()) font.setFamily(QString::fromStdString(d.name));
  // Sizes come from a setting a person can edit: keep them to what a list can show.
  if (d.size > 0 && d.size <= 400) {
    font.setPointSize(d.size);
  } else if (d.height < 0 && d.height >= -500) {
    font.setPixelSize(-d.height);
  }
  if (d.pitch == 2) {
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
  } else {
    font.setFixedPitch(false);
  }
  font.setBold(d.bold);
  font.setItalic(d.italic);
  font.setUnderline(d.underline);
  font.setStrikeOut(d.strike_out);
  return font;
}

FontDescription DescribeFont(const QFont& font, const QColor& color, int pixels_per_inch) {
  FontDescription d;
  d.color = BgrFromColor(color);
  d.name = font.family().toStdString();
  d.pixels_per_inch = pixels_per_inch > 0 ? pixels_per_inch : 96;
  const double points =
      font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / d.pixels_per_inch;
  d.size = static_cast<int32_t>(std::lround(points));
  d.height = -static_cast<int32_t>(std::lround(points * d.pixels_per_inch / 72.0));
  d.pitch = font.fixedPitch() ? 2 : 0;
  d.bold = font.bold();
  d.italic = font.italic();
  d.underline = font.underline();
  d.strike_out = font.strikeOut();
  return d;
}

TListDelegate::TListDelegate(QTableView* list) : QStyledItemDelegate(list), list_(list) {
  list_->viewport()->installEventFilter(this);
}

void TListDelegate::SetStyle(const TListStyle& style) {
  style_ = style;
  list_->setMouseTracking(style.hot_tracking);
  if (!style.hot_tracking) SetHotRow(-1);
  list_->viewport()->update();
}

void TListDelegate::SetHotRow(int row) {
  if (row == hot_row_) return;
  hot_row_ = row;
  list_->viewport()->update();
}

bool TListDelegate::eventFilter(QObject* watched, QEvent* event) {
  if (style_.hot_tracking) {
    if (event->type() == QEvent::MouseMove) {
      SetHotRow(list_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
    } else if (event->type() == QEvent::Leave) {
      SetHotRow(-1);
    }
  }
  return QStyledItemDelegate::eventFilter(watched, event);
}

void TListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  const bool caption = index.column() == 0;
  // Without full-row select only the file name shows the selection, as in a report list.
  if (!style_.full_row_select && !caption) opt.state &= ~QStyle::State_Selected;
  if (style_.hot_tracking && index.row() == hot_row_) {
    opt.state |= QStyle::State_MouseOver;
  } else {
    opt.state &= ~QStyle::State_MouseOver;
  }
  if (caption && (style_.underline == TUnderline::kAll ||
                  (style_.underline == TUnderline::kHot && index.row() == hot_row_))) {
    opt.font.setUnderline(true);
  }
  QStyledItemDelegate::paint(painter, opt, index);
}

bool TListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index) {
  if (event->type() != QEvent::ToolTip || !index.isValid()) {
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  }
  // Tips only for cells too narrow for their text; a fitting cell shows none.
  const QString text = index.data(Qt::DisplayRole).toString();
  if (style_.info_tips && !text.isEmpty() && sizeHint(option, index).width() > option.rect.width()) {
    QToolTip::showText(event->globalPos(), text, view);
  } else {
    QToolTip::hideText();
  }
  return true;
}

}  // namespace orvix::windows
