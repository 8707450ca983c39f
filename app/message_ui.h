// How the main window's logic tells the user something or asks for a line of text: message boxes
// with a kind and buttons, input boxes, the password dialog. Every question has a safe answer
// for a closed box (No, Cancel).
#pragma once

#include <cstdint>
#include <string>

namespace orvix::app {

enum class TMsgKind : uint8_t { mkError, mkInformation, mkConfirmation, mkWarning };
enum class TMsgButtons : uint8_t { mbOK, mbOKCancel, mbYesNo, mbYesNoCancel };
enum class TMsgAnswer : uint8_t { maOK, maCancel, maYes, maNo };

class TMessageUi {
 public:
  virtual ~TMessageUi() = default;

  virtual TMsgAnswer ShowMessage(TMsgKind kind, TMsgButtons buttons, const std::string& text) = 0;
  // A one-line input box; false on Cancel.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& value) = 0;
  // The password dialog for file; false on Cancel.
  virtual bool AskPassword(const std::string& file_name, std::string& password) = 0;
};

}  // namespace orvix::app
