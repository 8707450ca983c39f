#include "app/windows/overwrite_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TOverwriteAnswer;

QString TfmOverwrite::FactsLine(const app::TFileFacts& facts) {
  QLocale grouped = QLocale::c();
  grouped.setNumberOptions(QLocale::DefaultNumberOptions);
  const QString size =
      facts.size < 0 ? tr("size unknown") : tr("%1 bytes").arg(grouped.toString(qlonglong(facts.size)));
  return facts.date.empty() ? size : size + ", " + Q(facts.date);
}

TfmOverwrite::TfmOverwrite(const app::TFileFacts& existing, const app::TFileFacts& incoming, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Confirm File Overwrite"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
  auto add = [&](int row, const QString& text) {
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, row, 1);
  };
  add(0, tr("Do you want to replace the following file:"));
  add(1, Shown(existing.name) + "\n" + FactsLine(existing));
  add(2, tr("With this file being extracted from the archive:"));
  add(3, Shown(incoming.name) + "\n" + FactsLine(incoming));
  layout->addLayout(grid);

  auto* row = new QHBoxLayout;
  const std::pair<TOverwriteAnswer, QString> kinds[] = {
      {TOverwriteAnswer::kYes, tr("&Yes")},       {TOverwriteAnswer::kYesToAll, tr("Yes to &All")},
      {TOverwriteAnswer::kNo, tr("&No")},         {TOverwriteAnswer::kNoToAll, tr("N&o to All")},
      {TOverwriteAnswer::kRename, tr("&Rename")}, {TOverwriteAnswer::kCancel, tr("&Cancel")},
  };
  for (const auto& [answer, text] : kinds) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    buttons_[static_cast<int>(answer)] = button;
    connect(button, &QPushButton::clicked, this, [this, a = answer] {
      answer_ = a;
      done(QDialog::Accepted);
    });
    row->addWidget(button);
  }
  Button(TOverwriteAnswer::kNo)->setDefault(true);
  layout->addLayout(row);
}

void TfmOverwrite::reject() {
  answer_ = TOverwriteAnswer::kNo;
  QDialog::reject();
}

}  // namespace orvix::windows
