// The LHA/LZH header as it lies on disk, levels 0 to 3, read into one record that the listing
// and the extractor share.
//
// Level 0 and 1: size byte (bytes from offset 2 to the end of the base header), checksum byte
// (sum of those bytes), method id, sizes, DOS date-time, attribute, level, name, CRC-16; level 1
// adds the operating-system id and, as the base header's last two bytes, the size of the first
// extended header (its extended headers count towards the compressed size). Level 2: 16-bit
// total header size, method id, sizes, Unix time, level, CRC-16, operating-system id and the
// size of the first extended header; level 3 is the same with 32-bit header sizes (total at 24).
// An extended header of size s: a type byte, the data, and the size of the next one (0: none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/random_access.h"

namespace orvix::lha {

struct LhaHeader {
  int64_t position = 0;       // where the header starts
  int64_t header_size = 0;    // every header byte: base and extended headers
  int64_t data_size = 0;      // the compressed data behind the headers
  int64_t unpacked_size = 0;
  char method[6] = {};        // "-lh5-"
  int level = 0;
  uint32_t time = 0;          // levels 0 and 1: DOS date-time; levels 2 and 3: Unix time
  uint8_t attributes = 0;     // the attribute byte, or the MS-DOS attribute extended header
  uint16_t crc = 0;           // CRC-16 of the unpacked data
  uint8_t os_id = 0;          // 0 for level 0
  std::string name;           // as stored (the file name, or the name extended header)
  std::string comment;        // what follows a NUL in the name field (Amiga archivers' comments)
  std::string directory;      // the directory extended header, as stored
  bool header_crc_present = false;  // level 2 and 3: a common extended header holding a CRC-16
  bool header_crc_ok = false;       // of the whole header, which matched
  bool checksum_ok = false;         // levels 0 and 1: the checksum byte matched
  std::optional<uint16_t> unix_mode;  // the Unix permission extended header, or level 0's Unix area

  int64_t NextPosition() const { return position + header_size + data_size; }
  char MethodChar() const { return method[3]; }
  bool IsDirectory() const { return MethodChar() == 'd'; }
};

enum class LhaRead : uint8_t {
  kOk,
  kEnd,  // the end mark (a 0 byte) or the end of the file
  kBad,  // truncated, inconsistent or an unknown level
};

// One of the method ids LHA archivers write: -lh0- to -lh7-, -lhd-, -lhx-, -lzs-, -lz4-, -lz5-.
bool IsKnownMethodId(const uint8_t* five);

// Where the first header lies: at offset, or 128 bytes further on behind a block of zeros.
int64_t FirstHeaderPosition(const RandomAccessSource& source, int64_t offset);

// Reads the header at pos. A header whose data would run past the end of the file is bad.
LhaRead ReadLhaHeader(const RandomAccessSource& source, int64_t pos, LhaHeader& header);

}  // namespace orvix::lha
