// What the writer gets from the files and folders a person chose to add: the masks (each
// chosen folder with everything below it, a file as itself, a wildcard in its folder and, when
// asked, in every folder below) and the folder the stored names start from.
#pragma once

#include <string>
#include <vector>

namespace orvix::app {

struct TAddMasks {
  std::vector<std::string> masks;
  // The common parent of every chosen item, with a trailing "/": a chosen folder's own name
  // is stored, and nothing depends on which file system an item lies on.
  std::string base_folder;
  // Items that do not exist (not counting wildcards).
  std::vector<std::string> missing;
};

// items are paths, absolute or relative to working_folder.
TAddMasks AddMasksFor(const std::vector<std::string>& items, bool recurse_wildcards,
                    const std::string& working_folder);

// The folder that holds every path, "/" at the least: {"/a/b/c", "/a/b/d/e"} -> "/a/b".
std::string CommonParent(const std::vector<std::string>& folders);

}  // namespace orvix::app
