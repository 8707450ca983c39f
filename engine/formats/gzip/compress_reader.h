// The data of a .Z file as the compress program writes it: 1F 9D, a flags byte (the largest
// code width in the low 5 bits, block mode 0x80, 0x60 reserved), then LZW codes.
#pragma once

#include <memory>

#include "engine/codecs/lzw_decoder.h"
#include "engine/core/stream32.h"
#include "engine/formats/gzip/decoded_stream.h"

namespace orvix::gzip {

class CompressReader final : public DecodedStream {
 public:
  // archive stands at the magic. HeaderError(): 25114 no .Z header, 25139 reserved bits set,
  // 25326 a code width outside 9..16.
  explicit CompressReader(TStream32& archive);

  int HeaderError() const { return header_error_; }
  int64_t Read(void* buffer, int64_t count) override;
  int ErrorCode() const override { return error_; }

 private:
  TStream32& archive_;
  std::unique_ptr<codecs::LzwDecoder> decoder_;
  int header_error_ = 0;
  int error_ = 0;
};

}  // namespace orvix::gzip
