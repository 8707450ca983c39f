#include "app/windows/find_dialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdint>

namespace orvix::windows {

using app::TFindCriteria;

TfmFind::TfmFind(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("Find"));
  auto* layout = new QVBoxLayout(this);
  auto* name_row = new QFormLayout;
  mask_ = new QComboBox(this);
  mask_->setEditable(true);
  mask_->setEditText("*.*");
  name_row->addRow(tr("File &Name to find:"), mask_);
  layout->addLayout(name_row);

  auto* date_box = new QGroupBox(tr("Date"), this);
  auto* date_layout = new QVBoxLayout(date_box);
  any_date_ = new QRadioButton(tr("Any &Date"), date_box);
  auto* between = new QRadioButton(tr("Files with dates on or between:"), date_box);
  any_date_->setChecked(true);
  from_ = new QDateEdit(QDate::currentDate(), date_box);
  to_ = new QDateEdit(QDate::currentDate(), date_box);
  from_->setDisplayFormat("yyyy-MM-dd");
  to_->setDisplayFormat("yyyy-MM-dd");
  auto* dates = new QHBoxLayout;
  dates->addWidget(from_);
  dates->addWidget(new QLabel(tr("and"), date_box));
  dates->addWidget(to_);
  date_layout->addWidget(any_date_);
  date_layout->addWidget(between);
  date_layout->addLayout(dates);
  layout->addWidget(date_box);

  auto* size_box = new QGroupBox(tr("Unpacked Size"), this);
  auto* size_layout = new QVBoxLayout(size_box);
  any_size_ = new QRadioButton(tr("Any &Size"), size_box);
  auto* with_size = new QRadioButton(tr("Files with size:"), size_box);
  any_size_->setChecked(true);
  compare_ = new QComboBox(size_box);
  compare_->addItems({tr("Greater than or equal to"), tr("Smaller than or equal to"), tr("Equal to")});
  size_ = new QLineEdit("0", size_box);
  auto* sizes = new QHBoxLayout;
  sizes->addWidget(compare_);
  sizes->addWidget(size_);
  sizes->addWidget(new QLabel(tr("kilobytes"), size_box));
  size_layout->addWidget(any_size_);
  size_layout->addWidget(with_size);
  size_layout->addLayout(sizes);
  layout->addWidget(size_box);

  auto enable = [this] {
    from_->setEnabled(!any_date_->isChecked());
    to_->setEnabled(!any_date_->isChecked());
    compare_->setEnabled(!any_size_->isChecked());
    size_->setEnabled(!any_size_->isChecked());
  };
  connect(any_date_, &QRadioButton::toggled, this, enable);
  connect(any_size_, &QRadioButton::toggled, this, enable);
  enable();
  // The first time the second picker is entered it takes the first one's day.
  connect(to_, &QDateEdit::editingFinished, this, [this] { to_touched_ = true; });
  connect(from_, &QDateEdit::dateChanged, this, [this](QDate d) {
    if (!to_touched_) to_->setDate(d);
  });

  auto* buttons = new QHBoxLayout;
  auto* find = new QPushButton(tr("&Find"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  find->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(find);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(find, &QPushButton::clicked, this, &TfmFind::FindClicked);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmFind::SetHistory(const std::vector<std::string>& history) {
  mask_->clear();
  for (const std::string& h : history) mask_->addItem(QString::fromStdString(h));
  mask_->setEditText(history.empty() ? QString("*.*") : QString::fromStdString(history.front()));
}

void TfmFind::SetMask(const QString& mask) {
  mask_->setEditText(mask);
}

void TfmFind::FindClicked() {
  if (!any_size_->isChecked()) {
    bool ok = false;
    const qlonglong kb = size_->text().trimmed().toLongLong(&ok);
    if (!ok || kb < 0 || kb > INT64_MAX / 1024) {
      QMessageBox::critical(this, tr("Error"), tr("You did not enter a valid file size."));
      size_->setFocus();
      return;
    }
  }
  if (mask_->findText(mask_->currentText()) < 0) mask_->insertItem(0, mask_->currentText());
  while (mask_->count() > 10) mask_->removeItem(mask_->count() - 1);
  accept();
}

TFindCriteria TfmFind::Criteria() const {
  TFindCriteria c;
  c.mask = mask_->currentText().toStdString();
  c.any_date = any_date_->isChecked();
  auto day = [](QDate d) {
    TDateTime t;
    t.year = d.year();
    t.month = static_cast<uint8_t>(d.month());
    t.day = static_cast<uint8_t>(d.day());
    return t;
  };
  c.date_from = day(from_->date());
  c.date_to = day(to_->date());
  c.any_size = any_size_->isChecked();
  c.size_compare = compare_->currentIndex();
  c.size_bytes = size_->text().trimmed().toLongLong() * 1024;
  return c;
}

}  // namespace orvix::windows
