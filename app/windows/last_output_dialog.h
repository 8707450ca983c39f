// "View Last Output": the text the last engine error left.
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace orvix::windows {

class TfmLastOutput : public QDialog {
  Q_OBJECT
 public:
  explicit TfmLastOutput(QWidget* parent = nullptr);
  void SetText(const QString& text);
  QPlainTextEdit* Editor() const { return text_; }

 private:
  QPlainTextEdit* text_;
};

}  // namespace orvix::windows
