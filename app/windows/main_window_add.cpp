// TfmMain as TAddUi: the New Archive save dialog, the Add, Password and Duplicate File
// dialogs, the replace question; and files dropped onto the window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

#include "app/windows/add_dialog.h"
#include "app/windows/duplicate_dialog.h"
#include "app/windows/main_window.h"
#include "app/windows/password_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::kBaseCaption;
using app::TAddChoice;
using app::TAddRequest;
using app::TDuplicateAnswer;
using app::TPasswordChange;
using app::TReplaceAnswer;

namespace {

// The local files of a drag, or nothing when any of it is not a local file.
QStringList DroppedPaths(const QMimeData* data) {
  QStringList paths;
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

bool TfmMain::ChooseNewArchive(const std::string& start_folder, std::string& file) {
  if (unattended_messages_) return false;
  QFileDialog dialog(this, tr("New Archive"), Q(start_folder));
  dialog.setObjectName("newArchive");
  // Qt's own dialog on every desktop: it asks before an existing file is chosen, and returns a
  // typed name as it was typed.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setLabelText(QFileDialog::Accept, tr("&Create"));
  dialog.setLabelText(QFileDialog::FileType, tr("Archive type:"));
  const QStringList filters = {tr("Zip Archive (*.zip)"),         tr("Javasoft Archive (*.jar)"),
                               tr("Unix Tape Archive (*.tar)"),   tr("Gzipped Tape Archive (*.tar.gz *.tgz)"),
                               tr("Gzip File (*.gz)"),            tr("LHA Archive (*.lha)"),
                               tr("LZH Archive (*.lzh)"),         tr("Microsoft Cabinet (*.cab)"),
                               tr("BlakHole Archive (*.bh)")};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  file = dialog.selectedFiles().front().toStdString();
  return true;
}

bool TfmMain::AskAddFiles(const TAddRequest& request, TAddChoice& choice) {
  if (unattended_messages_) return false;
  TfmAdd dialog(request, this);
  dialog.setObjectName("addDialog");
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = dialog.Choice();
  return true;
}

bool TfmMain::EditPassword(bool password_set, TPasswordChange& change, std::string& password) {
  if (unattended_messages_) return false;
  TfmPassword dialog(password_set, this);
  dialog.setObjectName("passwordDialog");
  if (dialog.exec() != QDialog::Accepted) return false;
  change = dialog.Change();
  password = dialog.Password();
  return true;
}

TReplaceAnswer TfmMain::AskReplace(const std::string& text) {
  if (unattended_messages_) {
    ShowMessage(app::TMsgKind::mkConfirmation, app::TMsgButtons::mbYesNo, text);
    return TReplaceAnswer::kNo;
  }
  QString shown = Q(text);
  shown.replace('\r', '\n');
  QMessageBox box(QMessageBox::Question, Q(kBaseCaption), shown, QMessageBox::NoButton, this);
  box.setObjectName("replaceQuestion");
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  QPushButton* no_all = box.addButton(QMessageBox::NoToAll);
  QPushButton* yes_all = box.addButton(QMessageBox::YesToAll);
  box.setEscapeButton(no);
  box.exec();
  if (box.clickedButton() == yes) return TReplaceAnswer::kYes;
  if (box.clickedButton() == yes_all) return TReplaceAnswer::kYesToAll;
  if (box.clickedButton() == no_all) return TReplaceAnswer::kNoToAll;
  return TReplaceAnswer::kNo;
}

TDuplicateAnswer TfmMain::AskDuplicateName(const std::string& entry, std::string& name) {
  if (unattended_messages_) return TDuplicateAnswer::kSkip;
  TfmDuplicate dialog(entry, this);
  dialog.setObjectName("duplicateDialog");
  if (dialog.exec() != QDialog::Accepted) return TDuplicateAnswer::kSkip;
  name = dialog.Name();
  return dialog.Answer();
}

void TfmMain::dragEnterEvent(QDragEnterEvent* event) {
  // Rows dragged out of the list itself are not files to add back.
  if (event->source() == list_ || event->source() == list_->viewport() || !controller_->CanDropFiles() ||
      DroppedPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TfmMain::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() == list_ || event->source() == list_->viewport()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void TfmMain::dropEvent(QDropEvent* event) {
  const QStringList paths = DroppedPaths(event->mimeData());
  if (paths.isEmpty() || event->source() == list_ || event->source() == list_->viewport()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  std::vector<std::string> items;
  for (const QString& p : paths) items.push_back(p.toStdString());
  // After the drop has ended: the Add dialog must not run inside the drag's own loop.
  QMetaObject::invokeMethod(this, [this, items] { controller_->DropFiles(items); }, Qt::QueuedConnection);
}

}  // namespace orvix::windows
