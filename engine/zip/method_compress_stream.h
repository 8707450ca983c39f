// TMethodCompressStream: BZip2 (ZIP method 12), LZMA (14) and Zstandard (93) compression through
// their reference libraries, as TCompressStream does Deflate. LZMA data starts with the ZIP
// LZMA header (encoder version, properties size 5, the properties) and ends with the
// end-of-stream marker, which the writer announces with general-purpose bit 1.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/options.h"
#include "engine/core/stream32.h"

namespace orvix::zip {

// Whether the stream makes this method.
bool IsLibraryCompressMethod(uint16_t method);

// Write-only: input pushed in is compressed into the destination. The CRC-32 of the input is
// taken. expected_size (the file's size, -1 unknown) lets LZMA size its dictionary to the file.
// Finish() ends the stream. Write failures raise the destination's errors; a library failure
// raises EStreamError.
class TMethodCompressStream : public TStream32 {
 public:
  TMethodCompressStream(TStream32& destination, uint16_t method, TDeflateType effort, int64_t expected_size);
  ~TMethodCompressStream() override;

  void SetProgress(TProgressFn progress) { progress_ = std::move(progress); }
  void SetCancelFlag(const bool* cancel) { cancel_ = cancel; }

  int64_t Read(void*, int64_t) override { return -1; }
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  const char* ClassName() const override { return "TMethodCompressStream"; }

  // False when Cancel stopped it.
  bool Finish();

  uint32_t Crc() const { return crc_ ^ 0xFFFFFFFFu; }
  int64_t Consumed() const { return consumed_; }

  struct Coder;

 private:
  std::unique_ptr<Coder> coder_;
  TStream32& destination_;
  std::vector<uint8_t> output_;
  TProgressFn progress_;
  const bool* cancel_ = nullptr;
  uint32_t crc_ = 0xFFFFFFFFu;
  int64_t consumed_ = 0;
};

// The compressed form of a buffer, in memory: the small-file trial.
std::vector<uint8_t> CompressBuffer(uint16_t method, const uint8_t* data, std::size_t size,
                                    TDeflateType effort);

}  // namespace orvix::zip
