// The progress window of a running operation, with its Cancel.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvix::windows {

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

}  // namespace orvix::windows
