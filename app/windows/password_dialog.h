// TfmPassword: sets or clears the password for the files added to (or extracted from) the open
// archive. The password is never shown or pre-filled: the dialog only says whether one is set,
// and a new one is typed twice into masked fields.
#pragma once

#include <QDialog>
#include <string>

#include "app/add_ui.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvix::windows {

class TfmPassword : public QDialog {
  Q_OBJECT
 public:
  TfmPassword(bool password_set, QWidget* parent = nullptr);

  app::TPasswordChange Change() const { return change_; }
  const std::string& Password() const { return password_; }

  void accept() override;

 private:
  QLabel* state_ = nullptr;
  QLineEdit* first_ = nullptr;
  QLineEdit* again_ = nullptr;
  QCheckBox* mask_ = nullptr;
  QPushButton* clear_ = nullptr;
  bool password_set_ = false;
  app::TPasswordChange change_ = app::TPasswordChange::kKeep;
  std::string password_;
};

// The state line the Add and Password dialogs show.
QString PasswordStateText(bool password_set);

}  // namespace orvix::windows
