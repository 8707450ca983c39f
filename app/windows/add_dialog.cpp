#include "app/windows/add_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/windows/password_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TAddAction;
using app::TAddChoice;
using app::TAddLevel;
using app::TAddRequest;
using app::TPasswordChange;

namespace {

// The action list's entries, in order; which of them a request offers.
struct TActionEntry {
  TAddAction action;
  const char* caption;
  const char* ok;
  const char* wildcards;
};
constexpr TActionEntry kActions[] = {
    {TAddAction::kAdd, "Add files", "&Add", "Add with &Wildcards"},
    {TAddAction::kFreshen, "Freshen existing files", "&Freshen", "Freshen with &Wildcards"},
    {TAddAction::kUpdate, "Update (add new and newer files)", "&Update", "Update with &Wildcards"},
    {TAddAction::kMove, "Move files", "Mo&ve", "Move with &Wildcards"},
};

struct TMethodEntry {
  TCompressMethod method;
  const char* caption;
};
constexpr TMethodEntry kMethods[] = {
    {cmDeflate, "Deflate"}, {cmBzip2, "BZip2"}, {cmLzma, "LZMA"}, {cmZstd, "Zstandard"}};

struct TEncryptionEntry {
  TEncryption encryption;
  const char* caption;
};
constexpr TEncryptionEntry kEncryptions[] = {{enZipCrypto, "ZipCrypto (opens everywhere, weak)"},
                                             {enAes128, "AES-128"},
                                             {enAes192, "AES-192"},
                                             {enAes256, "AES-256"}};

}  // namespace

QStringList SplitWildcards(const QString& text) {
  QStringList parts;
  QString part;
  bool quoted = false;
  for (QChar c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!part.isEmpty()) parts << part;
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.isEmpty()) parts << part;
  return parts;
}

TfmAdd::TfmAdd(const TAddRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), folder_(Q(request.start_folder)) {
  setWindowTitle(request.new_archive ? tr("Add to New Archive") : tr("Add"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Archive: %1").arg(Q(request.archive)), this));

  // What to add.
  auto* chosen = new QHBoxLayout;
  files_ = new QListWidget(this);
  files_->setObjectName("files");
  files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  chosen->addWidget(files_, 1);
  auto* choose = new QVBoxLayout;
  add_files_ = new QPushButton(request.single_file ? tr("Choose &File ...") : tr("Add &Files ..."), this);
  add_files_->setObjectName("addFiles");
  add_folder_ = new QPushButton(tr("Add F&older ..."), this);
  add_folder_->setObjectName("addFolder");
  add_folder_->setEnabled(!request.single_file);
  remove_ = new QPushButton(tr("&Remove"), this);
  remove_->setObjectName("remove");
  for (QPushButton* b : {add_files_, add_folder_, remove_}) choose->addWidget(b);
  choose->addStretch();
  chosen->addLayout(choose);
  layout->addLayout(chosen);

  auto* wild_row = new QHBoxLayout;
  wildcards_ = new QLineEdit(this);
  wildcards_->setObjectName("wildcards");
  wildcards_->setPlaceholderText("*.txt *.doc");
  wildcards_->setEnabled(!request.single_file);
  add_wildcards_ = new QPushButton(tr("Add with &Wildcards"), this);
  add_wildcards_->setObjectName("addWildcards");
  add_wildcards_->setEnabled(!request.single_file);
  wild_row->addWidget(wildcards_, 1);
  wild_row->addWidget(add_wildcards_);
  layout->addLayout(wild_row);
  folder_label_ = new QLabel(this);
  folder_label_->setObjectName("wildcardFolder");
  layout->addWidget(folder_label_);

  // The option panel.
  auto* panel = new QGroupBox(tr("Options"), this);
  auto* form = new QFormLayout(panel);
  action_ = new QComboBox(panel);
  action_->setObjectName("action");
  for (const TActionEntry& e : kActions) {
    const bool freshen = request.freshen_allowed && !request.new_archive;
    if ((e.action == TAddAction::kFreshen || e.action == TAddAction::kUpdate) && !freshen) continue;
    if (e.action == TAddAction::kMove && !request.move_allowed) continue;
    action_->addItem(tr(e.caption), static_cast<int>(e.action));
  }
  form->addRow(tr("A&ction:"), action_);
  level_ = new QComboBox(panel);
  level_->setObjectName("compression");
  level_->addItems({tr("Maximum"), tr("Normal"), tr("Minimum"), tr("None")});
  level_->setEnabled(request.compression_allowed);
  form->addRow(tr("C&ompression:"), level_);
  method_ = new QComboBox(panel);
  method_->setObjectName("method");
  for (const TMethodEntry& e : kMethods) method_->addItem(tr(e.caption), static_cast<int>(e.method));
  method_->setEnabled(request.methods_allowed);
  form->addRow(tr("&Method:"), method_);
  full_paths_ = new QCheckBox(tr("&Save full path info"), panel);
  full_paths_->setObjectName("fullPaths");
  recurse_ = new QCheckBox(tr("&Include subfolders (for wildcards)"), panel);
  recurse_->setObjectName("recurse");
  form->addRow(full_paths_);
  form->addRow(recurse_);

  auto* password_row = new QHBoxLayout;
  password_state_ = new QLabel(PasswordStateText(request.password_set), panel);
  password_state_->setObjectName("passwordState");
  password_ = new QPushButton(tr("&Password ..."), panel);
  password_->setObjectName("password");
  clear_password_ = new QPushButton(tr("C&lear"), panel);
  clear_password_->setObjectName("clearPassword");
  password_row->addWidget(password_state_, 1);
  password_row->addWidget(password_);
  password_row->addWidget(clear_password_);
  form->addRow(tr("Password:"), password_row);
  encryption_ = new QComboBox(panel);
  encryption_->setObjectName("encryption");
  for (const TEncryptionEntry& e : kEncryptions) encryption_->addItem(tr(e.caption), static_cast<int>(e.encryption));
  encryption_->setEnabled(request.methods_allowed && request.password_allowed);
  form->addRow(tr("&Encryption:"), encryption_);
  if (!request.password_allowed) {
    password_->setEnabled(false);
    password_state_->setText(request.password_set ? tr("A password is set, but this archive type cannot carry one.")
                                                  : tr("This archive type cannot carry a password."));
  }
  layout->addWidget(panel);

  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons_->setObjectName("buttons");
  ok_ = buttons_->button(QDialogButtonBox::Ok);
  layout->addWidget(buttons_);

  connect(add_files_, &QPushButton::clicked, this, &TfmAdd::ChooseFiles);
  connect(add_folder_, &QPushButton::clicked, this, &TfmAdd::ChooseFolder);
  connect(remove_, &QPushButton::clicked, this, [this] {
    qDeleteAll(files_->selectedItems());
    UpdateButtons();
  });
  connect(add_wildcards_, &QPushButton::clicked, this, &TfmAdd::AddWildcards);
  connect(wildcards_, &QLineEdit::returnPressed, this, &TfmAdd::AddWildcards);
  connect(action_, &QComboBox::currentIndexChanged, this, &TfmAdd::ActionChanged);
  connect(password_, &QPushButton::clicked, this, &TfmAdd::EditPassword);
  connect(clear_password_, &QPushButton::clicked, this, [this] {
    password_change_ = TPasswordChange::kClear;
    new_password_.clear();
    password_state_->setText(PasswordStateText(false));
    UpdateButtons();
  });
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  QStringList dropped;
  for (const std::string& f : request.files) dropped << Q(f);
  AddItems(dropped);
  ActionChanged();
}

void TfmAdd::AddItems(const QStringList& paths) {
  for (const QString& p : paths) {
    if (request_.single_file) files_->clear();
    if (files_->findItems(p, Qt::MatchExactly).isEmpty()) files_->addItem(p);
  }
  if (!paths.isEmpty()) {
    const QFileInfo last(paths.back());
    if (last.isAbsolute()) folder_ = last.absolutePath();
  }
  UpdateButtons();
}

void TfmAdd::ChooseFiles() {
  // Qt's own dialog: the same on every desktop, and it can show hidden files.
  QFileDialog dialog(this, tr("Add"), folder_);
  dialog.setObjectName("chooseFiles");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(request_.single_file ? QFileDialog::ExistingFile : QFileDialog::ExistingFiles);
  dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (dialog.exec() == QDialog::Accepted) AddItems(dialog.selectedFiles());
}

void TfmAdd::ChooseFolder() {
  QFileDialog dialog(this, tr("Add Folder"), folder_);
  dialog.setObjectName("chooseFolder");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (dialog.exec() == QDialog::Accepted) AddItems(dialog.selectedFiles());
}

void TfmAdd::AddWildcards() {
  const QString text = wildcards_->text().trimmed();
  if (text.isEmpty() || !(text.contains('*') || text.contains('?'))) {
    QString shown = kNoWildcardText;
    shown.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Information, windowTitle(), shown, QMessageBox::Ok, this);
    box.setObjectName("noWildcards");
    box.exec();
    return;
  }
  QStringList patterns;
  for (const QString& part : SplitWildcards(text))
    patterns << (QFileInfo(part).isAbsolute() ? part : QDir(folder_).filePath(part));
  const QString folder = folder_;
  AddItems(patterns);
  folder_ = folder;  // a pattern names no folder to go on from
  wildcards_->clear();
  UpdateButtons();
}

void TfmAdd::ActionChanged() {
  const auto action = static_cast<TAddAction>(action_->currentData().toInt());
  for (const TActionEntry& e : kActions) {
    if (e.action != action) continue;
    ok_->setText(tr(e.ok));
    add_wildcards_->setText(tr(e.wildcards));
  }
}

void TfmAdd::EditPassword() {
  const bool set = password_change_ == TPasswordChange::kSet ||
                   (password_change_ == TPasswordChange::kKeep && request_.password_set);
  TfmPassword dialog(set, this);
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.Change() == TPasswordChange::kKeep) return;
  password_change_ = dialog.Change();
  new_password_ = dialog.Password();
  password_state_->setText(PasswordStateText(password_change_ == TPasswordChange::kSet));
  UpdateButtons();
}

void TfmAdd::UpdateButtons() {
  ok_->setEnabled(files_->count() > 0);
  remove_->setEnabled(files_->count() > 0);
  const bool set = password_change_ == TPasswordChange::kSet ||
                   (password_change_ == TPasswordChange::kKeep && request_.password_set);
  clear_password_->setEnabled(set);
  folder_label_->setText(tr("Wildcards are looked for in %1").arg(folder_));
}

TAddChoice TfmAdd::Choice() const {
  TAddChoice c;
  for (int i = 0; i < files_->count(); ++i) c.files.push_back(files_->item(i)->text().toStdString());
  c.options.action = static_cast<TAddAction>(action_->currentData().toInt());
  c.options.level = static_cast<TAddLevel>(level_->currentIndex());
  c.options.method = static_cast<TCompressMethod>(method_->currentData().toInt());
  c.options.encryption = static_cast<TEncryption>(encryption_->currentData().toInt());
  c.options.full_paths = full_paths_->isChecked();
  c.options.recurse = recurse_->isChecked();
  c.password = password_change_;
  c.new_password = new_password_;
  return c;
}

}  // namespace orvix::windows
