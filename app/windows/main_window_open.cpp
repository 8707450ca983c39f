// TfmMain as TOpenUi: the Open dialog, the wait window, the desktop's recent documents.
#include "app/windows/main_window.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QMimeDatabase>

#include "app/windows/please_wait_dialog.h"
#include "app/windows/qt_text.h"
#include "app/windows/recent_documents.h"

namespace orvix::windows {

bool TfmMain::ChooseArchive(const std::string& start_folder, std::string& file) {
  const QString filter =
      tr("All Archive Files (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar *.tar *.tgz *.uu "
         "*.uue *.xxe *.z "
         "*.zip *.zoo);;Archive Files and EXE (*.ace *.arc *.arj *.bh *.cab *.gz *.jar *.lha *.lzh *.rar "
         "*.tar *.tgz "
         "*.uu *.uue *.xxe *.z *.zip *.zoo *.exe);;All Files (*)");
  const QString chosen = QFileDialog::getOpenFileName(this, tr("Open Archive ..."), Q(start_folder), filter);
  if (chosen.isEmpty()) return false;
  file = chosen.toStdString();
  return true;
}

void TfmMain::ShowPleaseWait(bool show, const std::string& file) {
  if (show) {
    please_wait_->SetFile(Q(file));
    please_wait_->show();
    please_wait_->raise();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);  // painted before the wait
  } else {
    please_wait_->hide();
  }
}

void TfmMain::AddRecentDocument(const std::string& file) {
  if (recent_documents_file_.isEmpty()) return;
  TRecentDocument doc;
  doc.file = Q(file);
  doc.mime_type = QMimeDatabase().mimeTypeForFile(doc.file, QMimeDatabase::MatchExtension).name();
  doc.app_name = "Orvix";
  doc.app_exec = "'orvix %u'";
  doc.when = QDateTime::currentDateTimeUtc();
  // The desktop's list is a convenience: failing to update it is not worth a message.
  windows::AddRecentDocument(recent_documents_file_, doc);
}

}  // namespace orvix::windows
