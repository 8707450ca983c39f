#include "app/windows/last_output_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvix::windows {

TfmLastOutput::TfmLastOutput(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("View Last Output"));
  resize(560, 320);
  auto* layout = new QVBoxLayout(this);
  text_ = new QPlainTextEdit(this);
  text_->setReadOnly(true);
  text_->setFont(QFont("Monospace"));
  layout->addWidget(text_);
  auto* buttons = new QHBoxLayout;
  auto* copy = new QPushButton(tr("&Copy to Clipboard"), this);
  auto* close = new QPushButton(tr("&Close"), this);
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(copy, &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(text_->textCursor().selectedText()); });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TfmLastOutput::SetText(const QString& text) {
  text_->setPlainText(text);
}

}  // namespace orvix::windows
