// TfmMain as TMessageUi: message boxes, input boxes, the password dialog.
#include "app/windows/main_window.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::kBaseCaption;
using app::TMsgAnswer;
using app::TMsgButtons;
using app::TMsgKind;

namespace {

// Message texts carry "\r" and "\n" as the program has them; a box shows line breaks.
QString BoxText(const std::string& text) {
  QString s = Q(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

}  // namespace

TMsgAnswer TfmMain::ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) {
  QMessageBox box(this);
  box.setWindowTitle(Q(kBaseCaption));
  box.setText(BoxText(text));
  switch (kind) {
    case TMsgKind::mkError:
      box.setIcon(QMessageBox::Critical);
      break;
    case TMsgKind::mkInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgKind::mkConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgKind::mkWarning:
      box.setIcon(QMessageBox::Warning);
      break;
  }
  QMessageBox::StandardButtons set;
  QMessageBox::StandardButton safe = QMessageBox::Cancel;
  switch (buttons) {
    case TMsgButtons::mbOK:
      set = QMessageBox::Ok;
      safe = QMessageBox::Ok;
      break;
    case TMsgButtons::mbOKCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      safe = QMessageBox::Cancel;
      break;
    case TMsgButtons::mbYesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      safe = QMessageBox::No;
      break;
    case TMsgButtons::mbYesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      safe = QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(set);
  box.setEscapeButton(safe);  // closing the box gives the safe answer
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok:
      return TMsgAnswer::maOK;
    case QMessageBox::Yes:
      return TMsgAnswer::maYes;
    case QMessageBox::No:
      return TMsgAnswer::maNo;
    default:
      return buttons == TMsgButtons::mbYesNo ? TMsgAnswer::maNo : TMsgAnswer::maCancel;
  }
}

bool TfmMain::InputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

bool TfmMain::AskPassword(const std::string& file_name, std::string& password) {
  bool ok = false;
  const QString text = QInputDialog::getText(this, tr("Password"), tr("Password for %1:").arg(Q(file_name)),
                                             QLineEdit::Password, {}, &ok);
  if (ok) password = text.toStdString();
  return ok;
}

}  // namespace orvix::windows
