// What detection keeps of a ZIP archive for the listing, the extractor and the writer: the end
// record, the first central and local headers, and where the walk begins.
#pragma once

#include "engine/core/archive_location.h"
#include "engine/zip/end_record_search.h"

namespace orvix::zip {

struct ZipFacts final : TFormatFacts {
  explicit ZipFacts(ZipLocation w) : where(std::move(w)) {}
  ZipLocation where;
};

// Keeps what the end-record search found with the archive.
inline void KeepZipLocation(ArchiveLocation& loc, const ZipLocation& z) {
  loc.header_state = z.state;
  loc.sfx_prefix_size = z.sfx_prefix_size;
  loc.facts = std::make_shared<ZipFacts>(z);
}

}  // namespace orvix::zip
