// The ARJ header as it lies on disk, read into one record that the listing and the extractor
// share.
//
// Every header: id 0x60 0xEA, the 16-bit size of the basic header (0: end of the archive), the
// basic header, its CRC-32, then extended headers (16-bit size, data, CRC-32) until a size of 0.
// Basic header: first-header size (where the name starts), archiver version, version needed,
// host system, flags, method, file type, reserved, DOS date-time, compressed size, original
// size, CRC-32 of the data, position of the name within the path, access mode, host data; then the name and the
// comment, each ending in a NUL.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/random_access.h"

namespace orvix::arj {

inline constexpr std::size_t kMaxBasicHeader = 2600;

enum ArjFlags : uint8_t {
  kFlagGarbled = 0x01,    // encrypted
  kFlagVolume = 0x04,     // continues in the next volume (main header: a multi-volume archive)
  kFlagExtFile = 0x08,    // continued from the previous volume
  kFlagPathSym = 0x10,    // "/" separates folders in the name
};

enum ArjFileType : uint8_t { kFileBinary = 0, kFileText = 1, kFileComment = 2, kFileDirectory = 3 };

struct ArjHeader {
  int64_t position = 0;
  int64_t header_size = 0;  // id, size, basic header, CRC and extended headers
  uint8_t first_size = 0;
  uint8_t version = 0;
  uint8_t min_version = 0;
  uint8_t host_os = 0;
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t file_type = 0;
  uint32_t time = 0;  // DOS date-time; Unix time from Unix hosts
  uint32_t compressed = 0;
  uint32_t original = 0;
  uint32_t crc = 0;
  uint16_t access_mode = 0;
  std::string name;     // as stored
  std::string comment;  // as stored
  bool crc_ok = false;  // the basic header's CRC-32 matched

  int64_t DataPosition() const { return position + header_size; }
  int64_t NextPosition() const { return position + header_size + compressed; }
};

enum class ArjRead : uint8_t {
  kOk,
  kEnd,  // the end header (basic header size 0)
  kBad,  // no id, truncated, inconsistent
};

// Reads the header at pos. A header whose data would run past the end of its file is bad.
ArjRead ReadArjHeader(const RandomAccessSource& source, int64_t pos, ArjHeader& header);

}  // namespace orvix::arj
