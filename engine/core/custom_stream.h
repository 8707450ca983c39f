// Adapters that sit on another stream: the base that codec streams share, the stored copy with
// CRC and optional encryption, and the whole-stream CRC.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/stream32.h"

namespace orvix {

// Progress and state shared with the codecs: zlib's stream record in the engine's terms.
struct TStreamRecord {
  const unsigned char* next_in = nullptr;
  int64_t avail_in = 0;
  unsigned char* next_out = nullptr;
  int64_t avail_out = 0;
  int64_t total_in = 0;
  int64_t total_out = 0;
};

// Base of the adapters. Several adapters may share one archive stream, so each remembers
// where it left the wrapped stream and seeks back there before its next transfer if someone
// else moved it.
class TCustomStream : public TStream32 {
 public:
  static constexpr std::size_t kBufferSize = 65536;

  TCustomStream(TStream32& wrapped, const TCopyControl& control);

  TStream32& Wrapped() { return wrapped_; }
  // Bytes still to move in this adapter's job; every transfer decreases it.
  int64_t BytesLeft() const { return bytes_left_; }
  void SetBytesLeft(int64_t bytes) { bytes_left_ = bytes; }
  const char* ClassName() const override { return "TCustomStream"; }

 protected:
  int64_t ReadWrapped(void* buffer, int64_t count);
  void WriteWrapped(const void* buffer, int64_t count);
  bool Cancelled() const { return control_.Cancelled(); }
  // Where the next transfer on the wrapped stream starts.
  int64_t WrappedPosition() const { return saved_position_; }
  // Moves the next transfer to position; the wrapped stream is sought only when it comes.
  void SetWrappedPosition(int64_t position) { saved_position_ = position; }

  std::vector<unsigned char> buffer_;
  TStreamRecord record_;
  TCopyControl control_;
  int64_t bytes_left_ = 0;

 private:
  void SyncWrapped();

  TStream32& wrapped_;
  int64_t saved_position_;
};

// Encrypts a chunk in place (traditional ZIP encryption when an entry is protected).
using TEncryptFn = std::function<void(unsigned char* data, std::size_t size)>;

// A write-only stored copy: each chunk updates the CRC with the plain bytes, is encrypted when
// asked, written to the destination and reported to the progress hook.
class TStoreStream : public TCustomStream {
 public:
  static constexpr int64_t kStoreChunk = 102400;

  // crc continues its running value when continue_crc is set, else starts afresh.
  TStoreStream(TStream32& destination, const TCopyControl& control, TCrcAccumulator& crc, bool continue_crc,
               TEncryptFn encrypt = {});

  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
  int64_t Write(const void* buffer, int64_t count) override;
  const char* ClassName() const override { return "TStoreStream"; }

 protected:
  int64_t CopyChunkSize() const override { return kStoreChunk; }

 private:
  TCrcAccumulator& crc_;
  TEncryptFn encrypt_;
};

// The CRC of a stream's bytes. The stream is rewound to 0 afterwards; the result is the final
// register, not inverted (a check compares it both ways).
class TCalcStreamCRC : public TCustomStream {
 public:
  TCalcStreamCRC(TStream32& stream, const TCopyControl& control, TCrcAccumulator& crc, bool continue_crc);

  // count bytes from the current position.
  uint32_t Calculate(int64_t count);
  // The whole stream from its beginning.
  uint32_t CalculateAll();

  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Seek(int64_t, TSeekOrigin) override { return -1; }
  // The sink of the copy: only the CRC and the progress see the bytes.
  int64_t Write(const void* buffer, int64_t count) override;
  const char* ClassName() const override { return "TCalcStreamCRC"; }

 private:
  TCrcAccumulator& crc_;
};

}  // namespace orvix
