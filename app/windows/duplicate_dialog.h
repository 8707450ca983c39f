// TfmDuplicate: a file to add has the name of an entry the archive keeps. The person may give
// that existing entry a new name (the new file then takes the old one), skip the file, or skip
// every such file of this run. Closing the dialog skips.
#pragma once

#include <QDialog>
#include <string>

#include "app/add_ui.h"

class QLineEdit;

namespace orvix::windows {

class TfmDuplicate : public QDialog {
  Q_OBJECT
 public:
  TfmDuplicate(const std::string& entry, QWidget* parent = nullptr);

  app::TDuplicateAnswer Answer() const { return answer_; }
  std::string Name() const;

 private:
  QLineEdit* name_ = nullptr;
  app::TDuplicateAnswer answer_ = app::TDuplicateAnswer::kSkip;
};

}  // namespace orvix::windows
