#include "app/windows/password_required_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/windows/qt_text.h"

namespace orvix::windows {

TfmPasswordRequired::TfmPasswordRequired(const std::string& file_name, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Password Required"));
  auto* layout = new QVBoxLayout(this);
  auto* file = new QLabel(tr("File: %1").arg(Shown(file_name)), this);
  file->setTextFormat(Qt::PlainText);
  layout->addWidget(file);
  auto* prompt = new QLabel(tr("Please enter the &password:"), this);
  field_ = new QLineEdit(this);
  field_->setMaxLength(100);
  field_->setEchoMode(QLineEdit::Password);
  field_->setMinimumWidth(280);
  prompt->setBuddy(field_);
  layout->addWidget(prompt);
  layout->addWidget(field_);
  mask_ = new QCheckBox(tr("&Mask Password"), this);
  mask_->setChecked(true);
  connect(mask_, &QCheckBox::toggled, this,
          [this](bool on) { field_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); });
  layout->addWidget(mask_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmPasswordRequired::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  tell = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
}

std::string TfmPasswordRequired::Password() const {
  return field_->text().toStdString();
}

void TfmPasswordRequired::accept() {
  if (field_->text().isEmpty()) {
    tell(tr("You did not enter a password."));
    field_->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace orvix::windows
