// Gzip members as RFC 1952 lays them out:
//   1F 8B | CM 8 | FLG | MTIME (4) | XFL | OS | [XLEN (2) + extra] [name NUL] [comment NUL]
//   [CRC16 of the header] | deflate data | CRC32 | ISIZE (input size mod 2^32)
// and a file of several members (gzip of concatenated files, pigz) read as one stream.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/stream32.h"
#include "engine/formats/gzip/decoded_stream.h"

namespace orvix::zip {
class TDecompressStream;
}

namespace orvix::gzip {

inline constexpr uint8_t kFlagText = 0x01;
inline constexpr uint8_t kFlagHeaderCrc = 0x02;
inline constexpr uint8_t kFlagExtra = 0x04;
inline constexpr uint8_t kFlagName = 0x08;
inline constexpr uint8_t kFlagComment = 0x10;
inline constexpr uint8_t kFlagEncrypted = 0x20;  // reserved; old gzip betas meant encryption

struct GzipHeader {
  uint8_t flags = 0;
  uint32_t mtime = 0;
  uint8_t extra_flags = 0;
  std::optional<std::string> name;  // the stored bytes (ISO-8859-1 by the RFC)
  int64_t data = 0;                 // where the deflate data begins
};

// Reads a member header at the stream's position and leaves the stream at its data. 0, or
// the message code of why it cannot be read: 25114 (no gzip member, or cut short), 25326 (a
// method other than deflate), 25290 (flag bit 5), 25230 (flag bits 6, 7), 25238 (FHCRC).
int ReadGzipHeader(TStream32& in, GzipHeader& header);

// Every member of the file one after the other; each one's CRC-32 and size are checked at
// its end. A member follows only where the next two bytes are 1F 8B; other bytes after a
// member end the data (TrailingBytes()).
class GzipReader final : public DecodedStream {
 public:
  // archive stands at the first member's header, which is read here (HeaderError() says
  // whether it could be).
  explicit GzipReader(TStream32& archive);
  ~GzipReader() override;

  int HeaderError() const { return header_error_; }
  const GzipHeader& FirstHeader() const { return first_; }
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }
  bool TrailingBytes() const override { return trailing_; }

 private:
  bool StartMember();
  bool EndMember();

  TStream32& archive_;
  int64_t archive_size_;
  GzipHeader first_;
  std::unique_ptr<zip::TDecompressStream> member_;
  uint32_t member_size_ = 0;  // mod 2^32, as ISIZE
  int header_error_ = 0;
  int error_ = 0;
  bool done_ = false;
  bool trailing_ = false;
};

}  // namespace orvix::gzip
