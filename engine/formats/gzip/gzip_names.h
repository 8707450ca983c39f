// The one name of a compressed file's entry, for the listing and the extractor alike: the
// name stored in the gzip header when there is one (its last path component), otherwise the
// archive's own name without its compression suffix (data.tgz, .taz, .tz give data.tar; x.gz
// and x.Z give x).
#pragma once

#include <optional>
#include <string>

namespace orvix::gzip {

// stored: the gzip FNAME bytes, when the header has them; text: the header's FTEXT flag, which
// gives a name without an extension of its own ".txt".
std::string CompressedEntryName(const std::string& archive_path, const std::optional<std::string>& stored,
                                bool text = false);

// Whether the entry name says the data is a tar (".tar", any case).
bool NamesATar(const std::string& entry_name);

}  // namespace orvix::gzip
