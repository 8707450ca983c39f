// The entry list as a Qt table model over the archive view model: cells are made only for the
// rows on screen, so 100,000 entries cost no more than the rows shown.
#pragma once

#include <QAbstractTableModel>
#include <QMimeDatabase>

#include "app/archive_view.h"

namespace orvix::windows {

class TArchiveListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TArchiveListModel(app::TArchiveView& view, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The view model changed as a whole (new listing, sort, columns).
  void Reset();
  app::TColumnId ColumnAt(int section) const { return view_.Columns()[section]; }
  int SectionOf(app::TColumnId id) const;

 private:
  app::TArchiveView& view_;
  QMimeDatabase mime_;
};

}  // namespace orvix::windows
