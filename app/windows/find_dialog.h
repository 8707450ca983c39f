// The Find dialog: a file-name mask, a range of days and an unpacked size.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/archive_view.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

namespace orvix::windows {

class TfmFind : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFind(QWidget* parent = nullptr);
  app::TFindCriteria Criteria() const;
  void SetMask(const QString& mask);
  // The name drop-down's earlier entries, newest first; the newest is the starting text.
  void SetHistory(const std::vector<std::string>& history);

 private:
  void FindClicked();
  QComboBox* mask_;
  QRadioButton* any_date_;
  QDateEdit* from_;
  QDateEdit* to_;
  QRadioButton* any_size_;
  QComboBox* compare_;
  QLineEdit* size_;
  bool to_touched_ = false;
};

}  // namespace orvix::windows
