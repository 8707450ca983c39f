#include "app/windows/duplicate_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TDuplicateAnswer;

TfmDuplicate::TfmDuplicate(const std::string& entry, QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Duplicate File"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(tr("File already exist. Please enter a different file name for the EXISTING FILE to "
                             "rename it. The new file being added will maintain its original name."),
                          this);
  text->setWordWrap(true);
  layout->addWidget(text);
  name_ = new QLineEdit(this);
  name_->setObjectName("name");
  name_->setText(Q(entry));
  layout->addWidget(name_);
  auto* row = new QHBoxLayout;
  auto* rename = new QPushButton(tr("&Rename"), this);
  rename->setObjectName("rename");
  rename->setDefault(true);
  auto* skip = new QPushButton(tr("&Skip"), this);
  skip->setObjectName("skip");
  auto* skip_all = new QPushButton(tr("Skip &All"), this);
  skip_all->setObjectName("skipAll");
  row->addStretch();
  for (QPushButton* b : {rename, skip, skip_all}) row->addWidget(b);
  layout->addLayout(row);
  connect(rename, &QPushButton::clicked, this, [this] {
    answer_ = TDuplicateAnswer::kRename;
    accept();
  });
  connect(skip, &QPushButton::clicked, this, [this] {
    answer_ = TDuplicateAnswer::kSkip;
    accept();
  });
  connect(skip_all, &QPushButton::clicked, this, [this] {
    answer_ = TDuplicateAnswer::kSkipAll;
    accept();
  });
}

std::string TfmDuplicate::Name() const {
  return name_->text().toStdString();
}

}  // namespace orvix::windows
