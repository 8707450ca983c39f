// ZIP method 93: Zstandard frames, through libzstd. The entry ends with its last frame; a
// frame cut short is truncated data. Frames whose window passes libzstd's default limit
// (128 MiB) are refused.
#include <zstd.h>

#include <new>

#include "engine/codecs/library_decoder_base.h"
#include "engine/codecs/library_decoders.h"

namespace orvix::codecs {
namespace {

class ZstdDecoder final : public LibraryDecoder {
 public:
  ZstdDecoder() : ds_(ZSTD_createDStream()) {
    if (!ds_) throw std::bad_alloc();
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(ds_); }

 protected:
  LegacyStatus Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                    std::size_t out_size, std::size_t& made, bool last) override {
    ZSTD_inBuffer input{in, in_size, 0};
    ZSTD_outBuffer output{out, out_size, 0};
    const std::size_t rc = ZSTD_decompressStream(ds_, &output, &input);
    used = input.pos;
    made = output.pos;
    if (ZSTD_isError(rc)) return LegacyStatus::kCorrupt;
    if (used != 0) frame_done_ = false;
    // 0: a frame ended and everything it holds was handed out.
    if (rc == 0) frame_done_ = true;
    if (last && input.pos == input.size && frame_done_) return LegacyStatus::kEnd;
    return LegacyStatus::kOk;
  }
  void Restart() override {
    ZSTD_DCtx_reset(ds_, ZSTD_reset_session_only);
    frame_done_ = false;
  }

 private:
  ZSTD_DStream* ds_;
  bool frame_done_ = false;
};

}  // namespace

std::unique_ptr<LegacyZipDecoder> MakeZstdDecoder() {
  return std::make_unique<ZstdDecoder>();
}

}  // namespace orvix::codecs
