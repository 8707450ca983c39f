// One folder at a time: listing its entries, creating it. Trees of folders are temp_files.h's
// (CreateDirPath, RemoveTree).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvix::platform {

// The names of the entries in folder path, "." and ".." left out, in the order the file system
// gives them; nullopt (errno set) when path cannot be opened as a folder.
std::optional<std::vector<std::string>> ListFolder(const std::string& path);

// Creates the one folder path with mode (less the umask); its parent must exist. True when path
// is a folder afterwards, also when it was one before (links followed).
bool CreateFolder(const std::string& path, uint32_t mode);

}  // namespace orvix::platform
