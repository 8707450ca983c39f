// Small questions about paths that several of the main window's flows ask.
#pragma once

#include <string>

namespace orvix::app {

// path names a regular file (links followed).
bool FileExists(const std::string& path);
// The last component: "/a/b.zip" -> "b.zip".
std::string FileNameOf(const std::string& path);
// The folder part without the trailing "/": "/a/b.zip" -> "/a", "/b.zip" -> "/", "b.zip" -> "".
std::string FolderOf(const std::string& path);

}  // namespace orvix::app
