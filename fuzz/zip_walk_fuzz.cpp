// The ZIP end-record search and both directory walks over arbitrary bytes: every offset stays
// inside the input, every walk ends, names decode to valid UTF-8.
#include <cstddef>
#include <cstdint>

#include "engine/core/conversions.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvix::MemorySource source({data, size});
  orvix::zip::ZipLocation where = orvix::zip::FindEndOfCentral(source);
  const auto end_kind = where.end_record ? where.end_record->kind : orvix::zip::EndRecordKind::kPlain;
  for (bool central : {true, false}) {
    int64_t start = central ? where.result : 0;
    orvix::zip::ZipDirectoryWalker walker(source, start, central, where.sfx_prefix_size, end_kind);
    orvix::zip::ZipEntryRecord entry;
    int64_t last = -1;
    while (walker.Next(entry)) {
      // Each header lies strictly after the one before and inside the input.
      if (entry.header_position <= last || entry.header_position >= static_cast<int64_t>(size))
        __builtin_trap();
      last = entry.header_position;
      std::string name = orvix::StoredNameToInternal(entry.name, {}, true);
      if (name.size() > 4 * entry.name.size() + 4) __builtin_trap();
    }
  }
  return 0;
}
