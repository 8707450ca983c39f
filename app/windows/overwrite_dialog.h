// "Confirm File Overwrite": the existing file and the entry that would replace it, each with its
// size and date, and the six answers. Closing the dialog answers No.
#pragma once

#include <QDialog>

#include "app/extract_ui.h"

class QPushButton;

namespace orvix::windows {

class TfmOverwrite : public QDialog {
  Q_OBJECT
 public:
  TfmOverwrite(const app::TFileFacts& existing, const app::TFileFacts& incoming, QWidget* parent = nullptr);
  app::TOverwriteAnswer Answer() const { return answer_; }
  QPushButton* Button(app::TOverwriteAnswer a) const { return buttons_[static_cast<int>(a)]; }
  // "12,345,678,901 bytes, 2024-01-02 03:04" (the size in full, 64 bits).
  static QString FactsLine(const app::TFileFacts& facts);
  // Escape and the title bar's close button: No.
  void reject() override;

 private:
  app::TOverwriteAnswer answer_ = app::TOverwriteAnswer::kNo;
  QPushButton* buttons_[6] = {};
};

}  // namespace orvix::windows
