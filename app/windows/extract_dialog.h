// The Extract dialog: the destination folder (typed or browsed), which entries, what to do with
// files that exist, stored folders, and opening the folder afterwards.
#pragma once

#include <QDialog>

#include "app/extract_ui.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvix::windows {

class TfmExtract : public QDialog {
  Q_OBJECT
 public:
  TfmExtract(const app::TExtractChoices& choices, const app::TExtractOptions& options, QWidget* parent = nullptr);
  app::TExtractOptions Options() const;

  QLineEdit* Destination() const { return destination_; }
  QPushButton* BrowseButton() const { return browse_; }
  QRadioButton* ScopeButton(app::TExtractScope scope) const;
  QComboBox* Overwrite() const { return overwrite_; }
  QCheckBox* UseStoredDirs() const { return stored_dirs_; }
  QCheckBox* OpenFolder() const { return open_folder_; }
  QPushButton* ExtractButton() const { return extract_; }

 private:
  void Browse();
  std::string working_folder_;
  QLineEdit* destination_;
  QPushButton* browse_;
  QRadioButton* selected_;
  QRadioButton* shown_;
  QRadioButton* whole_;
  QComboBox* overwrite_;
  QCheckBox* stored_dirs_;
  QCheckBox* open_folder_;
  QPushButton* extract_;
};

}  // namespace orvix::windows
