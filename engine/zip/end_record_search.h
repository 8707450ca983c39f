// Finding a ZIP archive's end record and central directory, also behind a prefix (a
// self-extractor stub whose offsets were not adjusted), and the fall-back scan for a local header.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "engine/core/header_type_state.h"
#include "engine/core/random_access.h"
#include "engine/zip/zip_records.h"

namespace orvix::zip {

// Turns the bytes of a record with an "L" signature back into plain bytes, in place: the record's
// bytes after its signature, followed by the name when the record has one (one keystream runs
// over both). Returns false when the record cannot be descrambled.
using HeaderDescrambler = std::function<bool(std::span<uint8_t> after_signature)>;

struct ZipLocation {
  // The position the walk starts from: the central directory, or (without one) the first local
  // header; 0 when nothing was found, -1 when the fall-back scan found no local header either.
  int64_t result = 0;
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
ZipLocation FindEndOfCentral(const RandomAccessSource& source, const HeaderDescrambler& descramble = {});

// The position of the first local signature ("PK\3\4" or "PL\3\4") at or after start within
// max_bytes, or -1.
int64_t ScanForLocalHeader(const RandomAccessSource& source, int64_t start, int64_t max_bytes);

}  // namespace orvix::zip
