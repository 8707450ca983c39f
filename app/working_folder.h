// The application's working folder: where relative paths a person types start. The program
// never changes the process's own working directory; this folder starts at the home folder
// and follows the folders chosen for opening and extracting.
#pragma once

#include <optional>
#include <string>

namespace orvix::app {

// A typed path made absolute: "~" and "~/..." below home, a relative path below working, an
// absolute path as it is; "." and ".." segments are resolved by name. nullopt for an empty
// (or blank) path.
std::optional<std::string> ResolveTypedPath(const std::string& typed, const std::string& working,
                                            const std::string& home);

// The user's home folder ($HOME), "/" when it is not set.
std::string HomeFolder();

}  // namespace orvix::app
