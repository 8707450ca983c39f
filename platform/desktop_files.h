// The desktop's per-user folders (XDG base and user directories) and the few file and process
// services that desktop entries need: writing one with its mode, marking it trusted, finding a
// program on PATH.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvix::platform {

// $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME (default ~/.config).
std::string DataHome();
std::string ConfigHome();
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), in order.
std::vector<std::string> DataDirs();
// The user's desktop folder as "xdg-user-dir DESKTOP" reports it (without the tool: the
// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop). Nothing when that folder
// does not exist (GNOME, for one, shows no desktop icons and many users have no such folder)
// or is the home folder itself, which is how a desktop is switched off.
std::optional<std::string> DesktopFolder();

// The whole file, or nothing when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path);
// Writes text to path through a temporary file renamed over it, with mode; creates the
// missing folders. False when anything failed (the old file is then untouched).
bool WriteTextFile(const std::string& path, const std::string& text, unsigned mode);
// Removes one file; true also when there was none.
bool RemoveFileIfPresent(const std::string& path);

// A program name as a shell would find it: a name with a "/" is taken as it is (relative to the
// working folder), a bare name is looked for in $PATH. Nothing unless it is an executable
// regular file.
std::optional<std::string> FindProgram(const std::string& name);

// Runs argv[0] (found on PATH) with its arguments, waits for it, and returns its exit status;
// -1 when it could not be started or did not exit normally. No shell is involved.
int RunProgram(const std::vector<std::string>& argv);
// The same, keeping what the program wrote to its standard output; nothing unless it exited
// with status 0. Its standard input and error go to /dev/null.
std::optional<std::string> RunProgramOutput(const std::vector<std::string>& argv);
// Starts argv[0] (a path) without waiting for it, in a session of its own so that it outlives
// this program; false when it could not be started.
bool StartDetachedProgram(const std::vector<std::string>& argv);

}  // namespace orvix::platform
