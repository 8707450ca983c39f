// Temporary files and folders, folder creation and safe removal of folder trees.
#pragma once

#include <string>
#include <string_view>

namespace orvix::platform {

// $TMPDIR when it names a folder, else "/tmp". Never ends in "/" (except for "/" itself).
std::string SystemTempDir();

// Creates a new empty file named prefix + six random characters (mkstemp, mode 0600) in dir and
// returns its absolute path, or "" on failure. A missing dir is created first; when dir is empty
// or cannot be created the file goes to SystemTempDir(). The caller owns and removes the file.
std::string MakeTempFileName(const std::string& dir, std::string_view prefix = "dor");

// Creates a new empty file named prefix + six random characters (mode 0600) in dir itself, with
// no fallback to another folder: for files that must be on dir's file system. Returns the open
// descriptor (close-on-exec), or -1 with errno set. path receives the file's name (on failure
// the name pattern, for the message).
int CreateUniqueFile(const std::string& dir, std::string_view prefix, std::string& path);

// The folder that holds the program's temporary folders: "orvix" under $XDG_RUNTIME_DIR, else
// under the cache folder ($XDG_CACHE_HOME or ~/.cache), else under SystemTempDir(); created with
// mode 0700 when missing. "" when none can be made.
std::string TempDirRoot();

// Creates a new private folder (mkdtemp, mode 0700) named prefix + six random characters under
// TempDirRoot() and returns its absolute path, or "" on failure.
std::string MakeTempDir(std::string_view prefix);

// Creates a new private folder (mode 0700) named prefix + six random characters inside dir
// itself, for work that must end on dir's file system (a rename into dir). Returns its absolute
// path, or "" with errno set on failure.
std::string MakeTempDirIn(const std::string& dir, std::string_view prefix);

// Creates every missing folder of path from the root down (mode 0777 less the umask); a relative
// path counts from the working folder. True when path is a folder afterwards.
bool CreateDirPath(const std::string& path);

// Removes path and, when it is a folder, everything below it. Symbolic links are removed as
// links and never followed, also when one replaces a folder during the walk. True when path
// no longer exists afterwards (including when it did not exist).
bool RemoveTree(const std::string& path);

// Makes a relative path absolute against the working folder; "" stays "".
std::string AbsolutePath(const std::string& path);

// The working folder, or "" when it cannot be determined (removed, or not searchable).
std::string CurrentDir();

}  // namespace orvix::platform
