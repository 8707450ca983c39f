// The name a writer stores for a disk file, by its StoredDirNames mode. Paths are absolute
// and "/"-separated; folder paths end in "/". There are no drives: the "no drive" modes store
// the path as the absolute ones do, always without the leading "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/options.h"

namespace orvix {

// base_dir: the scan root the file was found under; explorer_dir: the run's explorer base
// folder (empty when the mode has none).
std::string StoredNameOf(TStoredDirNames mode, std::string_view path, std::string_view base_dir,
                         std::string_view explorer_dir);

// The longest folder that holds every entry's folder part (ending in "/"), by whole folders;
// empty when they share none.
std::string CommonFolder(const std::vector<std::string>& paths);

// Whether the name's extension (".txt") is one of StoreFilesOfType's, given with or without
// their dot, in any letter case: such files are stored without compression.
bool StoredByType(std::string_view name, const std::vector<std::string>& types);

}  // namespace orvix
