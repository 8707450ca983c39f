#include "app/windows/password_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/password_entry.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TPasswordChange;

QString PasswordStateText(bool password_set) {
  return password_set ? QObject::tr("A password is set.") : QObject::tr("No password is set.");
}

TfmPassword::TfmPassword(bool password_set, QWidget* parent) : QDialog(parent), password_set_(password_set) {
  setWindowTitle(tr("Password"));
  auto* layout = new QVBoxLayout(this);
  auto* state_row = new QHBoxLayout;
  state_ = new QLabel(PasswordStateText(password_set), this);
  state_->setObjectName("passwordState");
  clear_ = new QPushButton(tr("C&lear"), this);
  clear_->setObjectName("clearPassword");
  clear_->setEnabled(password_set);
  state_row->addWidget(state_, 1);
  state_row->addWidget(clear_);
  layout->addLayout(state_row);

  auto* form = new QFormLayout;
  first_ = new QLineEdit(this);
  first_->setObjectName("password");
  again_ = new QLineEdit(this);
  again_->setObjectName("verifyPassword");
  for (QLineEdit* e : {first_, again_}) e->setEchoMode(QLineEdit::Password);
  form->addRow(tr("&Password:"), first_);
  form->addRow(tr("&Verify Password:"), again_);
  layout->addLayout(form);
  mask_ = new QCheckBox(tr("&Mask password"), this);
  mask_->setObjectName("maskPassword");
  mask_->setChecked(true);
  layout->addWidget(mask_);
  auto* note = new QLabel(tr("Note: The password will be applied to files you subsequently add to or extract from "
                             "the current archive, and will be cleared when another archive is opened or this "
                             "one is closed."),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("buttons");
  layout->addWidget(buttons);

  // Unmasked or not, the password is typed twice: a typo never becomes the password.
  connect(mask_, &QCheckBox::toggled, this, [this](bool on) {
    for (QLineEdit* e : {first_, again_}) e->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
  });
  connect(clear_, &QPushButton::clicked, this, [this] {
    change_ = TPasswordChange::kClear;
    password_.clear();
    QDialog::accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmPassword::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfmPassword::accept() {
  const std::string first = first_->text().toStdString();
  const std::string again = again_->text().toStdString();
  if (password_set_ && first.empty() && again.empty()) {
    change_ = TPasswordChange::kKeep;  // OK without typing keeps the one that is set
    QDialog::accept();
    return;
  }
  if (const auto problem = app::PasswordEntryProblem(first, again)) {
    QString text = Q(*problem);
    text.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Critical, tr("Password"), text, QMessageBox::Ok, this);
    box.setObjectName("passwordProblem");
    box.exec();
    first_->clear();
    again_->clear();
    first_->setFocus();
    return;
  }
  change_ = TPasswordChange::kSet;
  password_ = first;
  QDialog::accept();
}

}  // namespace orvix::windows
