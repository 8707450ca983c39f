// The plain bytes of a single-file compressor's output (gzip members, compress's LZW), read
// from start to end.
#pragma once

#include <cstdint>

namespace orvix::gzip {

class DecodedStream {
 public:
  virtual ~DecodedStream() = default;
  // Up to count plain bytes: 0 at the end, negative after a failure (ErrorCode()).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // The message code of the failure: 25153, 25151 (a member's CRC or size), 25176 ...
  virtual int ErrorCode() const = 0;
  // Bytes after the data that are not another member (a warning, not a failure).
  virtual bool TrailingBytes() const { return false; }
};

}  // namespace orvix::gzip
