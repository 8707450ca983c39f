// Files built in full before they take another file's place, made so that a process killed
// half-way leaves none of them behind, or at least none that a later run cannot recognise.
//
// Where the file system allows it (O_TMPFILE) a pending file has no name while it is written:
// a kill takes it away with the process. It gets its name only from NamePendingFile, just
// before the caller renames it into place. Where the file system refuses unnamed files it is
// created under its name at once. Either way the name is prefix + process id + "_" + six
// random characters, and the file holds a lock while it is open, so RemoveAbandonedFiles can
// tell a file whose writer was killed from one that is still being written.
#pragma once

#include <string>
#include <string_view>

namespace orvix::platform {

struct PendingFile {
  int fd = -1;         // open for reading and writing, close-on-exec
  std::string path;    // the name it has, or will get from NamePendingFile
  bool named = false;  // whether path exists in the folder yet
};

// Creates an empty pending file (mode 0600) in dir itself. False with errno set on failure;
// file.path then names dir, for the message.
bool CreatePendingFile(const std::string& dir, std::string_view prefix, PendingFile& file);

// Gives an unnamed file its name in its folder; true at once for one that has a name. When the
// planned name has been taken meanwhile, another one is picked (file.path follows). False with
// errno set when the file cannot be linked.
bool NamePendingFile(PendingFile& file);

// Removes the files in dir named as above whose process is gone and whose lock is free: those
// a killed writer left. Files of running processes (here or, by their lock, on another machine
// sharing the folder), other users' files, and anything not named like a pending file stay.
// Best effort: returns how many files it removed.
int RemoveAbandonedFiles(const std::string& dir, std::string_view prefix);

}  // namespace orvix::platform
