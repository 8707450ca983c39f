// The main window's helper windows: progress, "View Last Output" and "Find".
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "app/archive_view.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QPlainTextEdit;
class QComboBox;
class QRadioButton;
class QDateEdit;
class QLineEdit;

namespace orvix {

class TfmProgress : public QDialog {
  Q_OBJECT
 public:
  explicit TfmProgress(QWidget* parent = nullptr);
  void Reset();
  void SetBars(int current, int total);
  void SetFileName(const QString& name);
  // Asked once Cancel was confirmed: the running operation gets Cancel.
  std::function<void()> on_cancel;

 private:
  void CancelClicked();
  QLabel* file_;
  QProgressBar* current_;
  QProgressBar* total_;
  QLabel* current_label_;
  QLabel* total_label_;
  QPushButton* cancel_;
};

class TfmLastOutput : public QDialog {
  Q_OBJECT
 public:
  explicit TfmLastOutput(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QPlainTextEdit* Editor() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

// The small window shown while an archive given at start opens.
class TfmPleaseWait : public QDialog {
  Q_OBJECT
 public:
  explicit TfmPleaseWait(QWidget* parent = nullptr);
  void SetFile(const QString& file);
  QString FileText() const;

 private:
  QLabel* file_;
};

class TfmFind : public QDialog {
  Q_OBJECT
 public:
  explicit TfmFind(QWidget* parent = nullptr);
  TFindCriteria Criteria() const;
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

}  // namespace orvix
