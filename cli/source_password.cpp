#include "cli/source_password.h"

#include <fstream>
#include <optional>
#include <ostream>

#include "engine/core/component_base.h"
#include "engine/core/display_text.h"
#include "engine/core/messages.h"
#include "platform/terminal.h"

namespace orvix::cli {

bool PasswordFromOptions(const std::string& given, const std::string& file, std::string& password, Io io) {
  password = given;
  if (file.empty()) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    io.err << "orvix-cli: " << EscapeControlChars(file) << ": " << MessageText(kMsgErrorOpeningFile) << "\n";
    return false;
  }
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

void WireReadQuestions(TZipCommon& component, Io io) {
  const bool interactive = platform::IsTerminal(platform::StandardStream::kInput);
  component.OnGetPassword = [interactive](TComponent&, const std::string& name, std::string& typed, bool& try_again) {
    std::optional<std::string> answer;
    if (interactive) answer = platform::AskTerminal("password for " + EscapeControlChars(name) + ": ", false);
    if (!answer) {
      try_again = false;
      return;
    }
    typed = *answer;
  };
  component.OnNextVolume = [io](TComponent&, std::string& volume, const std::string&, bool exists, bool& cancel) {
    cancel = !exists;
    if (!exists) io.err << "orvix-cli: " << EscapeControlChars(volume) << ": missing volume\n";
  };
}

}  // namespace orvix::cli
