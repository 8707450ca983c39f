// The entry in hand while a directory reader walks an archive.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/date_time.h"

namespace orvix {

// What the reader knows about the entry in hand; valid inside OnRead and OnReadFile.
struct TEntryInfo {
  std::string name;         // internal form: UTF-8, "/" separators; a directory keeps its trailing "/"
  TDateTime date;           // local time
  int64_t packed_size = 0;  // for an encrypted ZIP entry without its 12-byte encryption header
  int64_t unpacked_size = 0;
  uint32_t crc = 0;
  bool encrypted = false;
  uint16_t method = 0;
  std::string method_name;  // empty for directories and volume labels
  uint8_t ratio = 0;
  uint32_t external_attr = 0;
  uint16_t internal_attr = 0;
  uint16_t version_made_by = 0;  // high byte: the host system
  uint16_t version_needed = 0;
  uint16_t flags = 0;       // the format's general-purpose flags
  std::string comment;      // at most 32767 bytes
  std::string volume_name;  // the file (or spanned disk) that holds the entry
  bool is_directory = false;
};

}  // namespace orvix
