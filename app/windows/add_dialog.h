// TfmAdd: the Add dialog. The files and folders to add are collected in a list (a file
// chooser, a folder chooser, and wildcards typed for the current folder), with the option
// panel below: action, compression, method, stored folder names, subfolders for wildcards, and
// the password with its encryption method.
#pragma once

#include <QDialog>
#include <QStringList>

#include "app/add_ui.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvix::windows {

class TfmAdd : public QDialog {
  Q_OBJECT
 public:
  TfmAdd(const app::TAddRequest& request, QWidget* parent = nullptr);

  app::TAddChoice Choice() const;
  // Puts paths into the list (what the choosers and a drop do).
  void AddItems(const QStringList& paths);
  // The folder wildcards are looked for in: the start folder, then the last one chosen from.
  const QString& WildcardFolder() const { return folder_; }

  static constexpr const char* kNoWildcardText =
      "Please enter one or more wildcards in the filename field. Please \r\nseparate wildcards with a space "
      "character.";

 private:
  void ChooseFiles();
  void ChooseFolder();
  void AddWildcards();
  void ActionChanged();
  void EditPassword();
  void UpdateButtons();

  app::TAddRequest request_;
  QString folder_;
  QListWidget* files_ = nullptr;
  QPushButton* add_files_ = nullptr;
  QPushButton* add_folder_ = nullptr;
  QPushButton* remove_ = nullptr;
  QLineEdit* wildcards_ = nullptr;
  QPushButton* add_wildcards_ = nullptr;
  QLabel* folder_label_ = nullptr;
  QComboBox* action_ = nullptr;
  QComboBox* level_ = nullptr;
  QComboBox* method_ = nullptr;
  QComboBox* encryption_ = nullptr;
  QCheckBox* full_paths_ = nullptr;
  QCheckBox* recurse_ = nullptr;
  QLabel* password_state_ = nullptr;
  QPushButton* password_ = nullptr;
  QPushButton* clear_password_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QPushButton* ok_ = nullptr;
  app::TPasswordChange password_change_ = app::TPasswordChange::kKeep;
  std::string new_password_;
};

// Splits typed wildcards at spaces; double quotes keep spaces inside one.
QStringList SplitWildcards(const QString& text);

}  // namespace orvix::windows
