// orvix-cli type: the detected archive type of each file.
#include <ostream>

#include "cli/cli.h"

namespace orvix::cli {

int RunType(const std::vector<std::string>& args, Io io) {
  io.err << "orvix-cli type: not built yet\n";
  (void)args;
  return kExitFailure;
}

}  // namespace orvix::cli
