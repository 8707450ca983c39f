#include "app/windows/archive_list_model.h"

#include <QApplication>
#include <QIcon>
#include <QMimeData>
#include <QStyle>

#include "app/windows/qt_text.h"
#include "app/windows/theme_icons.h"

namespace orvix::windows {

using app::ColumnInfo;
using app::TArchiveView;
using app::TColumnId;

TArchiveListModel::TArchiveListModel(TArchiveView& view, QObject* parent)
    : QAbstractTableModel(parent), view_(view) {
  // Type names come from the MIME database by file name only, never by reading the disk.
  view_.SetTypeNameFunction([this](std::string_view file_name) {
    const QString name = QString::fromUtf8(file_name.data(), static_cast<qsizetype>(file_name.size()));
    const QList<QMimeType> types = mime_.mimeTypesForFileName(name);
    if (types.isEmpty() || types.front().comment().isEmpty())
      return TArchiveView::ExtensionTypeName(file_name);
    return types.front().comment().toStdString();
  });
}

int TArchiveListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : view_.RowCount();
}

int TArchiveListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(view_.Columns().size());
}

QVariant TArchiveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= view_.RowCount()) return {};
  const TColumnId column = ColumnAt(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return Shown(view_.CellText(index.row(), column));
    case Qt::TextAlignmentRole:
      return ColumnInfo(column).right_aligned ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                              : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DecorationRole: {
      if (column != TColumnId::FileName) return {};
      if (view_.Encrypted(index.row()))
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
      // By name only: the theme's icon for the MIME type, its generic icon, then a plain file.
      return EntryTypeIcon(QString::fromStdString(view_.Caption(index.row())), false);
    }
    default:
      return {};
  }
}

QVariant TArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= columnCount()) return {};
  return QString::fromUtf8(ColumnInfo(ColumnAt(section)).caption.data());
}

void TArchiveListModel::Reset() {
  beginResetModel();
  endResetModel();
}

int TArchiveListModel::SectionOf(TColumnId id) const {
  const auto& columns = view_.Columns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == id) return static_cast<int>(i);
  }
  return -1;
}

Qt::ItemFlags TArchiveListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && drag_files) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList TArchiveListModel::mimeTypes() const {
  return {"text/uri-list"};
}

QMimeData* TArchiveListModel::mimeData(const QModelIndexList&) const {
  if (!drag_files) return nullptr;
  const QList<QUrl> urls = drag_files();
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

}  // namespace orvix::windows
