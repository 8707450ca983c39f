// Where a ZIP entry's stored bytes lie: behind its own local header, whose name and extra field
// may differ in length from the central directory's copy (PKWARE's application note, 4.3.7).
#pragma once

#include <cstdint>

#include "engine/core/random_access.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"

namespace orvix::zip {

// The data of one entry, as the local header places it:
//
//   local_header_position
//   |
//   +-----------+------+-------+----------------------+--------------------------
//   | 30 bytes  | name | extra | encryption header 12 | compressed data ...
//   +-----------+------+-------+----------------------+--------------------------
//                              ^ start                 (size counts from start)
struct ZipEntryData {
  int64_t start = 0;
  int64_t size = 0;  // the entry's compressed size, encryption header included
  // 0, "Bad file header" (25114) when no local header of ours lies at the recorded position,
  // or "Unexpected end of file" (25176) when the data runs past the end of the file. start and
  // size are filled in the last case: a volume of a split archive goes on in the next file.
  int error = 0;
};

// Reads the entry's local header (descrambled when it has an "L" signature and keys are
// given) and places its data.
ZipEntryData LocateEntryData(const RandomAccessSource& source, const ZipEntryRecord& entry,
                             const ScrambleKeys& scramble_keys = kDefaultHeaderScrambleKeys);

}  // namespace orvix::zip
