#include "app/windows/progress_dialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvix::windows {

TfmProgress::TfmProgress(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Orvix"));
  auto* layout = new QVBoxLayout(this);
  file_ = new QLabel(this);
  layout->addWidget(new QLabel(tr("Current File:"), this));
  layout->addWidget(file_);
  current_ = new QProgressBar(this);
  current_label_ = new QLabel(this);
  layout->addWidget(current_);
  layout->addWidget(current_label_);
  layout->addWidget(new QLabel(tr("Total Time:"), this));
  total_ = new QProgressBar(this);
  total_label_ = new QLabel(this);
  layout->addWidget(total_);
  layout->addWidget(total_label_);
  cancel_ = new QPushButton(tr("&Cancel"), this);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  connect(cancel_, &QPushButton::clicked, this, &TfmProgress::CancelClicked);
  Reset();
}

void TfmProgress::Reset() {
  SetBars(0, 1);
  file_->clear();
  cancel_->setText(tr("&Cancel"));
  cancel_->setEnabled(true);
}

void TfmProgress::SetBars(int current, int total) {
  current_->setValue(current);
  total_->setValue(total);
  current_label_->setText(QString::number(current) + "%");
  total_label_->setText(QString::number(total) + "%");
  if (total >= 100) cancel_->setEnabled(false);
}

void TfmProgress::SetFileName(const QString& name) {
  file_->setText(name);
}

void TfmProgress::CancelClicked() {
  if (QMessageBox::question(this, tr("Confirm"), tr("Are you sure you want to cancel this task ?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    return;
  }
  cancel_->setText(tr("Wait ..."));
  cancel_->setEnabled(false);
  if (on_cancel) on_cancel();
}

}  // namespace orvix::windows
