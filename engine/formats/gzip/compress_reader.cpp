#include "engine/formats/gzip/compress_reader.h"

#include "engine/core/messages.h"

namespace orvix::gzip {

CompressReader::CompressReader(TStream32& archive) : archive_(archive) {
  uint8_t h[3];
  if (archive_.Read(h, 3) != 3 || h[0] != 0x1F || h[1] != 0x9D) {
    header_error_ = kMsgBadFileHeader;
    return;
  }
  const int bits = h[2] & 0x1F;
  if (h[2] & 0x60) {
    header_error_ = kMsgIncompleteCodeSet;
  } else if (bits < codecs::LzwDecoder::kMinBits || bits > codecs::LzwDecoder::kMaxBits) {
    header_error_ = kMsgUnsupportedMethod;
  } else {
    decoder_ = std::make_unique<codecs::LzwDecoder>(
        bits, (h[2] & 0x80) != 0, [this](uint8_t* buffer, int64_t count) { return archive_.Read(buffer, count); });
  }
}

int64_t CompressReader::Read(void* buffer, int64_t count) {
  if (!decoder_ || error_) return -1;
  const int64_t n = decoder_->Read(static_cast<uint8_t*>(buffer), count);
  if (n < 0) error_ = decoder_->Status() == codecs::LzwStatus::kBadCode ? kMsgCorruptInput : kMsgStreamReadWriteError;
  return n;
}

}  // namespace orvix::gzip
