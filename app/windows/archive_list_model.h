// The entry list as a Qt table model over the archive view model: cells are made only for the
// rows on screen, so 100,000 entries cost no more than the rows shown.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMimeDatabase>
#include <QUrl>
#include <functional>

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

  // Dragging rows out: the files the drag carries, made when the drag starts (the selected
  // entries extracted); empty cancels the drag.
  std::function<QList<QUrl>()> drag_files;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  app::TArchiveView& view_;
  QMimeDatabase mime_;
};

}  // namespace orvix::windows
