#include "engine/codecs/library_decoders.h"

namespace orvix::codecs {

std::unique_ptr<LegacyZipDecoder> MakeBzip2Decoder();
std::unique_ptr<LegacyZipDecoder> MakeXzDecoder();
std::unique_ptr<LegacyZipDecoder> MakeZipLzmaDecoder(uint16_t flags, int64_t out_size);
std::unique_ptr<LegacyZipDecoder> MakeZstdDecoder();

bool IsLibraryMethod(uint16_t method) {
  return method == kZipMethodBzip2 || method == kZipMethodLzma || method == kZipMethodZstd ||
         method == kZipMethodXz;
}

std::unique_ptr<LegacyZipDecoder> MakeLibraryDecoder(uint16_t method, uint16_t flags, int64_t out_size) {
  switch (method) {
    case kZipMethodBzip2:
      return MakeBzip2Decoder();
    case kZipMethodLzma:
      return MakeZipLzmaDecoder(flags, out_size);
    case kZipMethodZstd:
      return MakeZstdDecoder();
    case kZipMethodXz:
      return MakeXzDecoder();
    default:
      return nullptr;
  }
}

}  // namespace orvix::codecs
