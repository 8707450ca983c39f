// "Password Required": the entry's name and a password field, masked unless "Mask Password" is
// unchecked. An empty password is refused and the dialog stays.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace orvix::windows {

class TfmPasswordRequired : public QDialog {
  Q_OBJECT
 public:
  explicit TfmPasswordRequired(const std::string& file_name, QWidget* parent = nullptr);
  std::string Password() const;
  QLineEdit* Field() const { return field_; }
  QCheckBox* Mask() const { return mask_; }
  // Told when OK finds the field empty ("You did not enter a password."); by default a box.
  std::function<void(const QString&)> tell;

  void accept() override;

 private:
  QLineEdit* field_;
  QCheckBox* mask_;
};

}  // namespace orvix::windows
