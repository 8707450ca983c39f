// Compression-method names shown in an archive's method column, for every archive type.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/arc_type.h"

namespace orvix {

// Header facts beyond the method number that some formats need to name an entry's method.
struct MethodNameFacts {
  uint16_t flags = 0;                // ZIP general-purpose flag; RAR header flags (0x10: directory)
  uint32_t external_attributes = 0;  // ZIP external attributes (0x10: directory)
  uint8_t file_type = 0;             // ARC header type byte (30: directory); ARJ file type (3: directory)
  uint8_t magic[2] = {0, 0};         // GZIP-family: the file's first two bytes
  bool name_has_file_part = true;    // TAR: false for a name ending in a separator
};

// The method name of an entry: method is the format's method number, for LHA the method
// character of the "-lh?-" identifier, for CAB the compression type. "Unsupported" when no rule
// of the archive's type applies.
std::string GetMethodName(TArcType type, int method, const MethodNameFacts& facts = {});

}  // namespace orvix
