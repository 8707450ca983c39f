// The check every command makes before it reads a file the user named: detection and the
// readers swallow open errors (the file is simply not an archive), and a person asking about a
// file they cannot read wants to hear why.
#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/cli.h"
#include "engine/core/messages.h"
#include "platform/file.h"

namespace orvix::cli {

bool CheckReadable(const std::string& path, Io io) {
  int error = 0;
  if (platform::File::OpenRead(path, &error).IsOpen()) return true;
  const int code = error == ENOENT ? kMsgFileNotFound : kMsgErrorOpeningFile;
  io.err << "orvix-cli: " << path << ": " << MessageText(code) << " (" << std::strerror(error) << ")\n";
  return false;
}

}  // namespace orvix::cli
