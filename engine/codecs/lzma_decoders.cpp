// ZIP methods 14 (LZMA) and 95 (XZ), through liblzma.
//
// An LZMA entry starts with a header of its own (PKWARE's application note, "LZMA"):
//
//   0        1        2                4
//  +--------+--------+----------------+------------------------------------+
//  | major  | minor  | properties     | properties: lc/lp/pb byte,         |
//  | version of the  | size (LE, 5)   | dictionary size (LE32)             |
//  | encoder         |                |                                    |
//  +--------+--------+----------------+------------------------------------+
//
// then the raw LZMA1 stream, which ends with the end-of-stream marker when general-purpose
// bit 1 is set and otherwise at the entry's recorded size. An XZ entry is a whole .xz stream.
#include <lzma.h>

#include <array>
#include <new>

#include "engine/codecs/library_decoder_base.h"
#include "engine/codecs/library_decoders.h"

namespace orvix::codecs {
namespace {

constexpr std::size_t kLzmaPropertiesSize = 5;
constexpr std::size_t kLzmaHeaderSize = 4 + kLzmaPropertiesSize;
// An XZ stream that asks for more (its dictionary) is refused.
constexpr uint64_t kXzMemoryLimit = uint64_t{256} << 20;

LegacyStatus StatusOf(lzma_ret rc, bool last, bool moved) {
  switch (rc) {
    case LZMA_OK:
      return LegacyStatus::kOk;
    case LZMA_STREAM_END:
      return LegacyStatus::kEnd;
    case LZMA_BUF_ERROR:
      // No progress twice in a row: only the end of the input explains it.
      return last || !moved ? LegacyStatus::kTruncated : LegacyStatus::kOk;
    default:
      return LegacyStatus::kCorrupt;
  }
}

// Runs lzma_code over the windows.
LegacyStatus Code(lzma_stream& s, const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                  std::size_t out_size, std::size_t& made, bool last) {
  s.next_in = in;
  s.avail_in = in_size;
  s.next_out = out;
  s.avail_out = out_size;
  const lzma_ret rc = lzma_code(&s, last ? LZMA_FINISH : LZMA_RUN);
  used = in_size - s.avail_in;
  made = out_size - s.avail_out;
  return StatusOf(rc, last, used != 0 || made != 0);
}

class XzDecoder final : public LibraryDecoder {
 public:
  XzDecoder() { Start(); }
  ~XzDecoder() override { lzma_end(&s_); }

 protected:
  LegacyStatus Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                    std::size_t out_size, std::size_t& made, bool last) override {
    return Code(s_, in, in_size, used, out, out_size, made, last);
  }
  void Restart() override {
    lzma_end(&s_);
    Start();
  }

 private:
  void Start() {
    s_ = LZMA_STREAM_INIT;
    if (lzma_stream_decoder(&s_, kXzMemoryLimit, 0) != LZMA_OK) throw std::bad_alloc();
  }
  lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZipLzmaDecoder final : public LibraryDecoder {
 public:
  ZipLzmaDecoder(bool end_marker, int64_t out_size) : end_marker_(end_marker), out_size_(out_size) {}
  ~ZipLzmaDecoder() override { lzma_end(&s_); }

 protected:
  LegacyStatus Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                    std::size_t out_size, std::size_t& made, bool last) override {
    used = made = 0;
    if (header_held_ < kLzmaHeaderSize) {
      while (header_held_ < kLzmaHeaderSize && used < in_size) header_[header_held_++] = in[used++];
      if (header_held_ < kLzmaHeaderSize) return last ? LegacyStatus::kTruncated : LegacyStatus::kOk;
      const LegacyStatus started = StartLzma();
      if (started != LegacyStatus::kOk) return started;
    }
    std::size_t more = 0;
    const LegacyStatus status = Code(s_, in + used, in_size - used, more, out, out_size, made, last);
    used += more;
    return status;
  }
  void Restart() override {
    lzma_end(&s_);
    s_ = LZMA_STREAM_INIT;
    header_held_ = 0;
  }

 private:
  LegacyStatus StartLzma() {
    if (header_[2] != kLzmaPropertiesSize || header_[3] != 0) return LegacyStatus::kCorrupt;
    unsigned d = header_[4];
    if (d >= 9 * 5 * 5) return LegacyStatus::kCorrupt;
    lzma_options_lzma options{};
    options.lc = d % 9;
    d /= 9;
    options.lp = d % 5;
    options.pb = d / 5;
    options.dict_size = static_cast<uint32_t>(header_[5]) | static_cast<uint32_t>(header_[6]) << 8 |
                        static_cast<uint32_t>(header_[7]) << 16 | static_cast<uint32_t>(header_[8]) << 24;
    // No match reaches further back than the output's start, so a dictionary larger than the
    // entry is never needed; this keeps a forged header from costing gigabytes.
    uint64_t size = UINT64_MAX;
    if (out_size_ >= 0) {
      size = static_cast<uint64_t>(out_size_);
      if (options.dict_size > size) options.dict_size = static_cast<uint32_t>(size);
    }
    if (options.dict_size < LZMA_DICT_SIZE_MIN) options.dict_size = LZMA_DICT_SIZE_MIN;
    // Data with the end marker (general-purpose bit 1) ends there, and the run holds the output
    // to the recorded size; without the marker the data stops at the recorded size. (liblzma
    // 5.4.1 refuses a marker right after a size it was given, so the two are not combined.)
    lzma_set_ext_size(options, end_marker_ ? UINT64_MAX : size);
    options.ext_flags = 0;
    const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
    const lzma_ret rc = lzma_raw_decoder(&s_, filters.data());
    return rc == LZMA_OK ? LegacyStatus::kOk : LegacyStatus::kCorrupt;
  }

  const bool end_marker_;
  const int64_t out_size_;
  std::array<uint8_t, kLzmaHeaderSize> header_{};
  std::size_t header_held_ = 0;
  lzma_stream s_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<LegacyZipDecoder> MakeXzDecoder() {
  return std::make_unique<XzDecoder>();
}
std::unique_ptr<LegacyZipDecoder> MakeZipLzmaDecoder(uint16_t flags, int64_t out_size) {
  return std::make_unique<ZipLzmaDecoder>((flags & kZipLzmaEosFlag) != 0, out_size);
}

}  // namespace orvix::codecs
