// Finding a ZIP archive's end record and central directory, also behind a prefix (a
// self-extractor stub whose offsets were not adjusted), and the fall-back scan for a local header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/core/header_type_state.h"
#include "engine/core/random_access.h"
#include "engine/zip/zip_crypto.h"
#include "engine/zip/zip_records.h"

namespace orvix::zip {

// The keys that undo header scrambling (records with "L" signatures); without them such
// records are not read. Each record restarts the keystream from these values.
using ScrambleKeys = std::optional<ZipKeyValues>;

// Undoes scrambling of a record's bytes after its signature, in place, and leaves `keys` where
// the record's name continues the keystream.
void DescrambleRecord(ZipKeys& keys, std::span<uint8_t> after_signature);

// A descrambled header must make sense: a version needed that PKWARE's note knows (up to 6.3),
// a method number below 100 and none of the reserved flag bits 12..15. Anything else means the
// archive was scrambled with keys other than ours.
bool PlausibleHeader(uint16_t version_needed, uint16_t flags, uint16_t method);

struct ZipLocation {
  // The position the walk starts from: the central directory, or (without one) the first local
  // header; 0 when nothing was found, -1 when the fall-back scan found no local header either.
  int64_t result = 0;
  // Where the archive's first record is: the first local header (where the directory puts it,
  // behind any prefix), the ZIP64 or plain end record of an archive without entries, this
  // volume's first byte when the first entry starts on another volume; -1 when nothing was found.
  int64_t archive_start = -1;
  THeaderTypeState state;
  int64_t sfx_prefix_size = 0;  // bytes before the ZIP data its offsets do not count
  std::optional<EndRecord> end_record;
  std::optional<CentralHeader> first_central;
  std::optional<LocalHeader> first_local;
};

// The end-record search. Looks at the last min(size, 65557) bytes (an archive comment may be
// 65535 bytes long) from the end backwards; the first candidate whose directory offset and size
// lead to a central header (directly or behind a prefix), or which records no entries, wins. When
// no candidate is confirmed, the last one in the file is taken as found but its directory as
// missing, and the file is scanned from the start for a local header.
ZipLocation FindEndOfCentral(const RandomAccessSource& source,
                             const ScrambleKeys& keys = kDefaultHeaderScrambleKeys);

// The position of the first local signature ("PK\3\4" or "PL\3\4") at or after start within
// max_bytes, or -1.
int64_t ScanForLocalHeader(const RandomAccessSource& source, int64_t start, int64_t max_bytes);

}  // namespace orvix::zip
