// "Please Wait ...": shown while an archive given at start opens.
#pragma once

#include <QDialog>

class QLabel;

namespace orvix::windows {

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

}  // namespace orvix::windows
