// What the listing tests of the formats share: a listing with the whole format table, the
// corpus and the peer tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/listing.h"

namespace orvix::testing {

// Lists path with every entry selected; volumes are answered from the files beside it.
Listing ListFile(const std::string& path, bool show_dirs = true);
// The same for bytes written to a file in a private folder under the given name.
Listing ListBytes(const std::vector<uint8_t>& bytes, const std::string& name = "archive.bin",
                  bool show_dirs = true);

// A file of the shared sample corpus; empty when the corpus is not there.
std::string CorpusFile(const std::string& relative);
// Whether a program is on the PATH.
bool HaveTool(const std::string& program);

}  // namespace orvix::testing
