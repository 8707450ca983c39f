// The entry list's look as the settings describe it: the font and text colour from the font
// text form, and a delegate for what a table view does not do by itself (selection shown on
// the file name only, a hot-tracked row, underlined file names, tips for cut-off cells).
#pragma once

#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>

#include "app/applied_settings.h"
#include "app/font_text.h"

class QTableView;

namespace orvix::windows {

// 0x00BBGGRR, the stored colour order, to a QColor and back.
QColor ColorFromBgr(int32_t bgr);
int32_t BgrFromColor(const QColor& color);

// A QFont from a font description, over base for what the description leaves open: the size
// in points counts when set, else a negative height in pixels; pitch 2 asks for a fixed-pitch
// face.
QFont FontFromDescription(const app::FontDescription& font, const QFont& base);
// The font text's fields for a QFont shown in color.
app::FontDescription DescribeFont(const QFont& font, const QColor& color, int pixels_per_inch);

class TListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TListDelegate(QTableView* list);

  void SetStyle(const app::TListStyle& style);
  const app::TListStyle& Style() const { return style_; }
  int HotRow() const { return hot_row_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetHotRow(int row);

  QTableView* list_;
  app::TListStyle style_;
  int hot_row_ = -1;
};

}  // namespace orvix::windows
