// Reading one folder's entries for a tree walk that must not be led astray: the folder read is
// the one the caller examined, and every entry is described as itself (a link as a link).
#pragma once

#include <string>
#include <vector>

#include "platform/file.h"

namespace orvix::platform {

struct DirectoryEntry {
  std::string name;
  FileInfo info;  // lstat: a symbolic link describes itself
};

// Lists the folder at path into out (cleared first), without "." and "..", in the order the
// file system returns them. Unless follow_link is set, a symbolic link in path's place is not
// followed (the open fails with ELOOP or ENOTDIR). Either way the folder opened must still be
// the one `expected` describes (same device and inode), else ESTALE: a folder swapped for
// another between the caller's stat and this call is not read. Entries that vanish while the
// folder is read are left out. Never blocks on a FIFO put in the folder's place. Returns false
// with errno set when the folder cannot be read.
bool ListDirectory(const std::string& path, const FileInfo& expected, bool follow_link,
                   std::vector<DirectoryEntry>& out);

}  // namespace orvix::platform
