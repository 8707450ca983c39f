// TfmMain as TMessageUi: message boxes, input boxes, the password dialog.
#include "app/windows/main_window.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <ostream>

#include "app/windows/password_required_dialog.h"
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

// What closing the box (Escape, the title bar's button) answers: the answer that changes nothing.
TMsgAnswer ClosedBoxAnswer(TMsgButtons buttons) {
  switch (buttons) {
    case TMsgButtons::mbOK:
      return TMsgAnswer::maOK;
    case TMsgButtons::mbYesNo:
      return TMsgAnswer::maNo;
    case TMsgButtons::mbOKCancel:
    case TMsgButtons::mbYesNoCancel:
      break;
  }
  return TMsgAnswer::maCancel;
}

// A message as one line of a log: "orvix: " and the box's lines joined by " - " (names from an
// archive escaped, as the console prints them), with the answer taken for a question in brackets.
void LogMessage(std::ostream& out, TMsgButtons buttons, const std::string& text, TMsgAnswer answer) {
  std::string line;
  bool pending_break = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      pending_break = !line.empty();
      continue;
    }
    if (pending_break) line += " - ";
    pending_break = false;
    line += c;
  }
  out << "orvix: " << EscapeControlChars(line);
  if (buttons != TMsgButtons::mbOK) {
    static constexpr const char* kAnswers[] = {"OK", "Cancel", "Yes", "No"};
    out << " [" << kAnswers[static_cast<int>(answer)] << "]";
  }
  out << std::endl;
}

}  // namespace

TMsgAnswer TfmMain::ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) {
  if (unattended_messages_) {
    const TMsgAnswer answer = ClosedBoxAnswer(buttons);
    LogMessage(*unattended_messages_, buttons, text, answer);
    return answer;
  }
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
  switch (buttons) {
    case TMsgButtons::mbOK:
      set = QMessageBox::Ok;
      break;
    case TMsgButtons::mbOKCancel:
      set = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case TMsgButtons::mbYesNo:
      set = QMessageBox::Yes | QMessageBox::No;
      break;
    case TMsgButtons::mbYesNoCancel:
      set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(set);
  const TMsgAnswer safe = ClosedBoxAnswer(buttons);
  box.setEscapeButton(safe == TMsgAnswer::maOK   ? QMessageBox::Ok
                      : safe == TMsgAnswer::maNo ? QMessageBox::No
                                                 : QMessageBox::Cancel);
  const int r = box.exec();
  switch (r) {
    case QMessageBox::Ok:
      return TMsgAnswer::maOK;
    case QMessageBox::Yes:
      return TMsgAnswer::maYes;
    case QMessageBox::No:
      return TMsgAnswer::maNo;
    default:
      return safe;
  }
}

bool TfmMain::InputBox(const std::string& caption, const std::string& prompt, std::string& value) {
  if (unattended_messages_) {
    LogMessage(*unattended_messages_, TMsgButtons::mbOKCancel, caption + "\r" + prompt, TMsgAnswer::maCancel);
    return false;
  }
  bool ok = false;
  const QString text = QInputDialog::getText(this, Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = text.toStdString();
  return ok;
}

bool TfmMain::AskPassword(const std::string& file_name, std::string& password) {
  if (unattended_messages_) {
    LogMessage(*unattended_messages_, TMsgButtons::mbOKCancel, "Password for " + file_name,
               TMsgAnswer::maCancel);
    return false;
  }
  TfmPasswordRequired dialog(file_name, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  password = dialog.Password();
  return true;
}

}  // namespace orvix::windows
