// TfmMain as TExtractUi: the Extract dialog, the overwrite question, opening a folder in the
// desktop's file manager; and the list's drag out to a folder.
#include <QDir>
#include <QMimeData>
#include <QProcess>
#include <QTableView>
#include <QUrl>

#include "app/windows/archive_list_model.h"
#include "app/windows/extract_dialog.h"
#include "app/windows/main_window.h"
#include "app/windows/overwrite_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

bool TfmMain::AskExtractOptions(const app::TExtractChoices& choices, app::TExtractOptions& options) {
  if (unattended_messages_) return false;
  TfmExtract dialog(choices, options, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  options = dialog.Options();
  return true;
}

app::TOverwriteAnswer TfmMain::AskOverwrite(const app::TFileFacts& existing, const app::TFileFacts& incoming) {
  if (unattended_messages_) return app::TOverwriteAnswer::kNo;
  TfmOverwrite dialog(existing, incoming, this);
  dialog.exec();
  return dialog.Answer();
}

void TfmMain::OpenFolder(const std::string& folder) {
  // Detached: the file manager outlives this window and is never waited for.
  QProcess::startDetached("xdg-open", {Q(folder)});
}

void TfmMain::BuildDragOut() {
  model_->drag_files = [this] {
    QList<QUrl> urls;
    for (const std::string& path : controller_->ExtractSelectionForDrag()) urls << QUrl::fromLocalFile(Q(path));
    return urls;
  };
  list_->setDragEnabled(true);
  list_->setDragDropMode(QAbstractItemView::DragOnly);
  list_->setDefaultDropAction(Qt::CopyAction);
}

}  // namespace orvix::windows
