#include "app/command_line.h"

namespace orvix::app {

TStartRequest ParseCommandLine(const std::vector<std::string>& params) {
  TStartRequest request;
  if (params.size() >= 2) {
    request.usage = true;
  } else if (params.size() == 1) {
    request.archive = params[0];
  }
  return request;
}

std::string UsageText() {
  return "Usage: orvix [ARCHIVE]\n"
         "Opens the archive manager's window, showing ARCHIVE when one is given.\n"
         "Command-line switches are not available yet; for scripts use orvix-cli (orvix-cli --help).\n";
}

}  // namespace orvix::app
