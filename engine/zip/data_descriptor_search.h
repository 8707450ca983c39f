// Finding where an entry's data ends when its sizes follow the data (general-purpose flag bit 3)
// and no central directory says how long it is. Behind the data lies the data descriptor:
//
//   "PK\7\8" | CRC-32 (4) | compressed size (4, or 8 in ZIP64 form) | plain size (4 or 8)
//
// The search takes the first signature whose compressed size is exactly the distance from the
// data's start to it, and which is followed by another record or by the end of the file: bytes
// inside compressed data that happen to look like a descriptor do not also carry their own
// distance.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/core/random_access.h"

namespace orvix::zip {

struct FoundDescriptor {
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  int64_t end = 0;  // the position just after the descriptor
};

std::optional<FoundDescriptor> FindDataDescriptor(const RandomAccessSource& source, int64_t data_start);

// The descriptor right behind data whose compressed size is known (some writers fill the sizes
// in and still put a descriptor behind, with the CRC only there): with or without its signature,
// when its compressed size agrees and another record or the end of the file follows.
std::optional<FoundDescriptor> DataDescriptorAt(const RandomAccessSource& source, int64_t pos,
                                                uint64_t compressed_size);

}  // namespace orvix::zip
