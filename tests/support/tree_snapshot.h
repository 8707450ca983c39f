// A folder tree as text, for comparing what an extractor made with what a peer tool made or
// with the files an archive was made from: every path with its kind, permission bits, exact
// modification time, size and content digest (links: their target).
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/shell.h"

namespace orvix::testing {

inline std::string TreeSnapshot(const std::filesystem::path& dir, bool with_folder_times = true) {
  const std::string folder_time = with_folder_times ? " %T@" : "";
  return RunShell("find . -mindepth 1 \\( -type l -printf '%p -> %l\\n' \\) -o \\( -type d -printf '%p/ %m" +
                      folder_time +
                      "\\n' \\) -o \\( -type f -printf '%p %m %T@ %s ' -exec sh -c 'md5sum < \"$1\"' _ {} \\; \\) "
                      "| LC_ALL=C sort",
                  dir)
      .out;
}

}  // namespace orvix::testing
