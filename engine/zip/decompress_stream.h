// TDecompressStream: one ZIP entry's data as a read-only stream of its plain bytes. Stored
// (method 0), Shrink (1), Reduce (2 to 5), Implode (6), Deflate (8) and Deflate64 (9) data,
// and BZip2 (12), LZMA (14), Zstandard (93) and XZ (95) through their libraries, decrypted on the way in when the entry uses traditional PKWARE encryption (PKWARE's
// application note, 6.1).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/crc.h"
#include "engine/core/custom_stream.h"
#include "engine/core/messages.h"
#include "engine/codecs/inflate.h"
#include "engine/codecs/legacy_zip_codec.h"
#include "engine/zip/zip_crypto.h"

namespace orvix::zip {

// ZIP compression methods the stream decodes.
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodShrunk = 1;
inline constexpr uint16_t kMethodReducedFirst = 2;  // compression factor 1
inline constexpr uint16_t kMethodReducedLast = 5;   // compression factor 4
inline constexpr uint16_t kMethodImploded = 6;
inline constexpr uint16_t kMethodDeflate = 8;
inline constexpr uint16_t kMethodDeflate64 = 9;
inline constexpr uint16_t kMethodBzip2 = 12;
inline constexpr uint16_t kMethodLzma = 14;
inline constexpr uint16_t kMethodZstd = 93;
inline constexpr uint16_t kMethodXz = 95;

// Reads never go past the entry's compressed size, so the stream can sit on an archive stream
// that other adapters share. Each Read decodes until the request is filled, the entry ends,
// the data turns out bad or Cancel is set; the plain bytes it returns go into the stream's
// CRC-32 and the progress hook.
//
// Failures are sticky and reported as a negative Read result once the bytes decoded before
// them were handed out:
//   kInflateDataError  corrupt data, or the compressed bytes ran out before the stream's end
//   kInflateBufError   the archive ended before the entry's compressed size was read (a
//                      truncated file, or a split archive whose next volume holds the rest)
//   kInflateMemError   no memory for a dynamic block's tables
// ErrorCode() turns any of them into the engine's message code.
//
// Shrink, Reduce and Implode data has no end marker: those methods stop at the entry's
// uncompressed size, which the caller must pass. Their data was never written past 8 KiB
// back, so matches that reach before the first byte copy zeros, as the application note says.
class TDecompressStream : public TCustomStream {
 public:
  // archive stands at the entry's first data byte: after the 12-byte encryption header when
  // the entry is encrypted, and `keys` is then the state CheckHeader left behind.
  // compressed_size counts the bytes from there on. flags are the entry's general-purpose
  // flags (Implode reads its window size and tree count from bits 1 and 2) and
  // uncompressed_size its recorded plain size, needed by methods 1 to 6 (-1: not known, which
  // those methods refuse with "Decompression error", 25153) and by LZMA data without an end
  // marker. A method other than 0 to 6, 8, 9, 12, 14, 93 or 95 raises E_RAISE with
  // "Unsupported compression method" (25326).
  TDecompressStream(TStream32& archive, uint16_t method, uint64_t compressed_size,
                    const std::optional<ZipKeys>& keys, const TCopyControl& control = {}, uint16_t flags = 0,
                    int64_t uncompressed_size = -1);
  // Leaves the archive stream right after the compressed bytes consumed so far (bytes read
  // ahead into the buffer are given back).
  ~TDecompressStream() override;

  // Up to count plain bytes; 0 at the entry's end or when Cancel stopped the call before
  // any byte; a negative status after a failure (see above).
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return -1; }
  // Seek(0, soFromBeginning) starts the entry again: the archive goes back to the data start,
  // the keys to their state after the encryption header, the CRC to its initial value. A
  // seek forward (to a position past the current one, or a positive move from it) decodes
  // and discards. Anything else moves nothing. Returns the position: the bytes produced so
  // far.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  // The plain size is not known until the end; callers use the entry's recorded size.
  int64_t GetSize() override { return -1; }
  const char* ClassName() const override { return "TDecompressStream"; }

  uint16_t Method() const { return method_; }
  bool AtEnd() const { return ended_; }
  // 0, or the last failure's negative status.
  int Status() const { return status_; }
  // 0 before any failure. After one: "Decompression error" (25153), or for Shrink, Reduce
  // and Implode data that no encoder writes "Bad block" (25116), a Shannon-Fano tree that
  // cannot be built or decoded "Ambiguous Shannon-Fano decode tree encountered" (25293), a
  // looping Shrink string "Stack overflow" (25298).
  int ErrorCode() const { return status_ < 0 ? error_code_ : 0; }
  // CRC-32 of the plain bytes from the entry's start to the current position.
  const TCrcAccumulator& Crc() const { return crc_; }
  int64_t TotalOut() const { return total_out_; }
  // Compressed bytes the decoder has used (for stored data: copied).
  int64_t TotalIn() const;

 private:
  static constexpr int64_t kSkipPiece = 4096;

  int64_t ReadStored(unsigned char* out, int64_t count);
  int64_t ReadInflated(unsigned char* out, int64_t count);
  int64_t ReadLegacy(unsigned char* out, int64_t count);
  // Reads and decrypts the next compressed bytes into the input buffer; 0 when none are left
  // to read (archive_short_ tells whether the archive ended first).
  int64_t FillBuffer();
  // Fills the inflate input window; false when no bytes are left to read.
  bool Refill();
  void Fail(codecs::LegacyStatus status);
  void Rewind();
  void Skip(int64_t count);

  const uint16_t method_;
  const int64_t compressed_size_;
  const int64_t data_start_;
  const std::optional<ZipKeys> saved_keys_;
  std::optional<ZipKeys> keys_;
  codecs::InflateStream z_;
  std::unique_ptr<codecs::LegacyZipDecoder> legacy_;  // methods 1 to 6, 12, 14, 93, 95
  codecs::LegacyIo legacy_io_;
  TCrcAccumulator crc_{TCrcKind::Crc32};
  int64_t fed_ = 0;  // compressed bytes read from the archive
  int64_t total_out_ = 0;
  bool archive_short_ = false;
  bool ended_ = false;
  int status_ = codecs::kInflateOk;
  int error_code_ = kMsgDecompressionError;
};

}  // namespace orvix::zip
