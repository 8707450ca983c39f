#include "app/windows/please_wait_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvix::windows {

TfmPleaseWait::TfmPleaseWait(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(tr("Please Wait ..."));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Orvix is opening the archive file you selected. Please wait ..."), this));
  layout->addSpacing(8);
  layout->addWidget(new QLabel(tr("Archive Filename:"), this));
  file_ = new QLabel(this);
  file_->setTextInteractionFlags(Qt::NoTextInteraction);
  file_->setTextFormat(Qt::PlainText);  // a file name is never markup
  layout->addWidget(file_);
}

void TfmPleaseWait::SetFile(const QString& file) {
  file_->setText(file);
}

QString TfmPleaseWait::FileText() const {
  return file_->text();
}

}  // namespace orvix::windows
