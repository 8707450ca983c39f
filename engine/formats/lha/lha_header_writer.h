// LHA headers as the writer makes them. New entries get a level-2 header of a Unix system
// ('U'): UTF-8 names, Unix time and mode, and a CRC-16 of the whole header:
//
//   0  total header size (2)     15 Unix time (4)       24 size of the first extended header (2)
//   2  method id (5)             19 attribute byte      26 extended headers, each
//   7  compressed size (4)       20 level = 2              type (1) | data | size of the next (2):
//   11 uncompressed size (4)     21 CRC-16 of the data     0x00 header CRC, 0x01 file name,
//                                23 system id              0x02 folders (0xFF after each), 0x50 mode
//
// A total whose low byte is 0 would read as the end mark, so such a header gets one byte more.
// Kept entries renamed in place keep their level: the name goes where that level holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/formats/lha/lha_headers.h"

namespace orvix::lha {

struct LhaNewHeader {
  char method[5] = {'-', 'l', 'h', '0', '-'};
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint32_t unix_time = 0;
  uint8_t attributes = 0x20;
  uint16_t crc = 0;
  std::string name;  // internal form, "/" separators; a folder's ends in "/"
  std::optional<uint16_t> unix_mode;
};

std::string Level2Header(const LhaNewHeader& h);

// The header of a kept entry with a new name (internal form), at its own level; raw is the
// whole old header (base and extended headers). Empty when the name does not fit the level
// (a level-0 header holds at most 255 bytes) or the level is 3.
std::string RenamedHeader(const LhaHeader& h, const std::string& raw, const std::string& new_name);

}  // namespace orvix::lha
