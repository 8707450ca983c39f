// ZIP method 12: a bzip2 stream, through libbz2.
#include <bzlib.h>

#include <new>

#include "engine/codecs/library_decoder_base.h"
#include "engine/codecs/library_decoders.h"

namespace orvix::codecs {
namespace {

class Bzip2Decoder final : public LibraryDecoder {
 public:
  Bzip2Decoder() { Start(); }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&s_); }

 protected:
  LegacyStatus Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                    std::size_t out_size, std::size_t& made, bool) override {
    s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    s_.avail_in = static_cast<unsigned>(in_size);
    s_.next_out = reinterpret_cast<char*>(out);
    s_.avail_out = static_cast<unsigned>(out_size);
    const int rc = BZ2_bzDecompress(&s_);
    used = in_size - s_.avail_in;
    made = out_size - s_.avail_out;
    if (rc == BZ_STREAM_END) return LegacyStatus::kEnd;
    return rc == BZ_OK ? LegacyStatus::kOk : LegacyStatus::kCorrupt;
  }
  void Restart() override {
    BZ2_bzDecompressEnd(&s_);
    Start();
  }

 private:
  void Start() {
    s_ = bz_stream{};
    if (BZ2_bzDecompressInit(&s_, 0, 0) != BZ_OK) throw std::bad_alloc();
  }
  bz_stream s_{};
};

}  // namespace

std::unique_ptr<LegacyZipDecoder> MakeBzip2Decoder() {
  return std::make_unique<Bzip2Decoder>();
}

}  // namespace orvix::codecs
