// Putting a finished file in place of another in one step: seal the new file (final mode bits,
// data on the device), rename it over the target, then flush the folder so the rename lasts.
// A crash at any point leaves either the old file or the whole new one.
#pragma once

#include <cstdint>
#include <string>

namespace orvix::platform {

// Gives the open file its permission bits (mode & 07777) and flushes its data to the device;
// false with errno set when either step fails.
bool SealFile(int fd, uint32_t mode);

// Renames from over to in one step (both on the same file system; EXDEV otherwise); false
// with errno set on failure.
bool RenameFile(const std::string& from, const std::string& to);

// Flushes the folder itself, which makes a rename inside it durable. Best effort: the rename
// has already happened whatever this manages.
void SyncFolder(const std::string& dir);

// Removes the name path (never a folder); false with errno set on failure.
bool RemoveFile(const std::string& path);

}  // namespace orvix::platform
