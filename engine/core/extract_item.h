// What a format tells the shared extractor run about one entry, and how it hands over the
// entry's plain bytes. A format's run body finds its entries, fills a TExtractItem for each
// and passes it with a TItemData to TUnBase::ExtractItem; everything else (the output path,
// the overwrite questions, passwords, the output, the CRC check, dates and modes) is the run's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/crc.h"

namespace orvix {

enum class TItemKind : uint8_t {
  kFile,
  kDirectory,
  kSymlink,  // the entry's data is the link's target
  kSpecial,  // a device, FIFO or socket: never created
};

struct TExtractItem {
  std::string name;  // internal form: UTF-8, "/" separators
  TItemKind kind = TItemKind::kFile;
  int64_t unpacked_size = 0;  // -1 when the headers do not say; progress counts these bytes
  uint32_t crc = 0;
  TCrcKind crc_kind = TCrcKind::Crc32;
  // False when the entry records no CRC: formats that store none (TAR), and entries whose data
  // carries a check of its own instead (a MAC, which the format's Read verifies before it reports
  // the end). The entry passes when its data was read whole, exactly its size.
  bool crc_known = true;
  uint32_t dos_date_time = 0;          // local time
  std::optional<int64_t> unix_mtime;   // seconds since 1970 UTC; wins over the DOS date-time
  uint32_t dos_attributes = 0x20;      // read-only 0x01 clears the write permissions
  std::optional<uint32_t> unix_mode;   // permission bits, for entries made on Unix
  bool encrypted = false;
  // A message code (25326 for a method or encryption we do not decode) when the entry cannot
  // be extracted at all: it is reported and skipped before any question is asked.
  int unsupported = 0;
};

// One entry's data as the format decodes it.
class TItemData {
 public:
  virtual ~TItemData() = default;
  // Whether password opens the entry (formats with encryption); the keys of the password that
  // passed are the ones Start decodes with.
  virtual bool TestPassword(const std::string& password) {
    (void)password;
    return false;
  }
  // Gets ready to decode, after a password passed for an encrypted entry. False when the data
  // cannot be reached; ErrorCode() says why.
  virtual bool Start() = 0;
  // Up to count plain bytes; 0 at the entry's end; negative after a failure (ErrorCode()).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // The message code of the last failure (25153 "Decompression error", 25326, ...).
  virtual int ErrorCode() const = 0;
  // The CRC-32 of every byte Read has handed out since Start, for data whose decoder keeps one
  // as it goes: the run then checks that one instead of computing the same sum again. Null
  // (the default) when the data keeps none.
  virtual const TCrcAccumulator* RunningCrc32() const { return nullptr; }
};

}  // namespace orvix
