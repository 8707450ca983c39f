#include "app/windows/extract_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TExtractScope;
using app::TOverwriteChoice;

TfmExtract::TfmExtract(const app::TExtractChoices& choices, const app::TExtractOptions& options, QWidget* parent)
    : QDialog(parent), working_folder_(choices.working_folder) {
  setWindowTitle(tr("Extract"));
  auto* layout = new QVBoxLayout(this);

  auto* to_label = new QLabel(tr("Extract &to (created when it does not exist):"), this);
  destination_ = new QLineEdit(Q(options.destination), this);
  destination_->setObjectName("destination");
  destination_->setMinimumWidth(360);
  to_label->setBuddy(destination_);
  browse_ = new QPushButton(tr("&Browse ..."), this);
  connect(browse_, &QPushButton::clicked, this, &TfmExtract::Browse);
  auto* to_row = new QHBoxLayout;
  to_row->addWidget(destination_, 1);
  to_row->addWidget(browse_);
  layout->addWidget(to_label);
  layout->addLayout(to_row);

  auto* files = new QGroupBox(tr("&Files to extract"), this);
  auto* files_layout = new QVBoxLayout(files);
  selected_ = new QRadioButton(tr("&Selected files (%1)").arg(choices.selected_rows), files);
  shown_ = new QRadioButton(tr("Files shown in the &list (%1)").arg(choices.shown_rows), files);
  whole_ = new QRadioButton(tr("&Whole archive"), files);
  selected_->setEnabled(choices.selected_rows > 0);
  shown_->setEnabled(choices.shown_rows > 0);
  for (QRadioButton* b : {selected_, shown_, whole_}) files_layout->addWidget(b);
  QRadioButton* start = ScopeButton(options.scope);
  (start->isEnabled() ? start : whole_)->setChecked(true);
  layout->addWidget(files);

  auto* form = new QFormLayout;
  overwrite_ = new QComboBox(this);
  overwrite_->addItem(tr("Ask before replacing a file"), static_cast<int>(TOverwriteChoice::kConfirm));
  overwrite_->addItem(tr("Replace existing files"), static_cast<int>(TOverwriteChoice::kAlways));
  overwrite_->addItem(tr("Keep existing files"), static_cast<int>(TOverwriteChoice::kNever));
  overwrite_->setCurrentIndex(overwrite_->findData(static_cast<int>(options.overwrite)));
  form->addRow(tr("Existing &files:"), overwrite_);
  layout->addLayout(form);
  stored_dirs_ = new QCheckBox(tr("Use stored &folders"), this);
  stored_dirs_->setChecked(options.use_stored_dirs);
  open_folder_ = new QCheckBox(tr("&Open the folder after extracting"), this);
  open_folder_->setChecked(options.open_folder);
  layout->addWidget(stored_dirs_);
  layout->addWidget(open_folder_);

  auto* buttons = new QDialogButtonBox(this);
  extract_ = buttons->addButton(tr("&Extract"), QDialogButtonBox::AcceptRole);
  extract_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QRadioButton* TfmExtract::ScopeButton(TExtractScope scope) const {
  switch (scope) {
    case TExtractScope::kSelected:
      return selected_;
    case TExtractScope::kShown:
      return shown_;
    case TExtractScope::kWhole:
      break;
  }
  return whole_;
}

app::TExtractOptions TfmExtract::Options() const {
  app::TExtractOptions o;
  o.destination = destination_->text().toStdString();
  o.scope = selected_->isChecked() ? TExtractScope::kSelected
            : shown_->isChecked()  ? TExtractScope::kShown
                                   : TExtractScope::kWhole;
  o.overwrite = static_cast<TOverwriteChoice>(overwrite_->currentData().toInt());
  o.use_stored_dirs = stored_dirs_->isChecked();
  o.open_folder = open_folder_->isChecked();
  return o;
}

void TfmExtract::Browse() {
  QString start = destination_->text();
  if (start.isEmpty() || !start.startsWith('/')) start = Q(working_folder_);
  const QString folder = QFileDialog::getExistingDirectory(this, tr("Extract to"), start,
                                                           QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (!folder.isEmpty()) destination_->setText(folder);
}

}  // namespace orvix::windows
