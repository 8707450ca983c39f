#include "engine/zip/method_compress_stream.h"

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "engine/codecs/library_decoders.h"
#include "engine/core/crc.h"
#include "engine/core/errors.h"
#include "engine/core/memory_stream32.h"
#include "engine/core/messages.h"

namespace orvix::zip {

// One library's encoder. Step compresses what it can of the input into the output; with
// `finish` it ends the stream and returns true once everything is out.
struct TMethodCompressStream::Coder {
  virtual ~Coder() = default;
  virtual bool Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out,
                    std::size_t out_size, std::size_t& made, bool finish) = 0;
  // Bytes the stream starts with, before the library's (the LZMA header).
  std::vector<uint8_t> prefix;
};

namespace {

constexpr std::size_t kOutputBuffer = 65536;
constexpr std::size_t kMaxPiece = std::numeric_limits<unsigned>::max();

[[noreturn]] void Failed(const char* what) {
  throw EStreamError(kMsgStreamReadWriteError, what);
}

// Fast, normal and best effort for each library (normal is each tool's own default).
int Effort(TDeflateType effort, int fast, int normal, int best) {
  return effort == dtDeflateF ? fast : effort == dtDeflateX ? best : normal;
}

class Bzip2Coder final : public TMethodCompressStream::Coder {
 public:
  explicit Bzip2Coder(TDeflateType effort) {
    const int rc = BZ2_bzCompressInit(&s_, Effort(effort, 1, 9, 9), 0, 0);
    if (rc == BZ_MEM_ERROR) throw std::bad_alloc();
    if (rc != BZ_OK) Failed("bzip2 could not start");
  }
  ~Bzip2Coder() override { BZ2_bzCompressEnd(&s_); }
  bool Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out, std::size_t out_size,
            std::size_t& made, bool finish) override {
    s_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    s_.avail_in = static_cast<unsigned>(in_size);
    s_.next_out = reinterpret_cast<char*>(out);
    s_.avail_out = static_cast<unsigned>(out_size);
    const int rc = BZ2_bzCompress(&s_, finish ? BZ_FINISH : BZ_RUN);
    used = in_size - s_.avail_in;
    made = out_size - s_.avail_out;
    if (rc == BZ_STREAM_END) return true;
    if (rc != BZ_RUN_OK && rc != BZ_FINISH_OK) Failed("bzip2 failed");
    return false;
  }

 private:
  bz_stream s_{};
};

class LzmaCoder final : public TMethodCompressStream::Coder {
 public:
  LzmaCoder(TDeflateType effort, int64_t expected_size) {
    lzma_options_lzma options{};
    // Presets past 7 want hundreds of megabytes for little gain on files.
    if (lzma_lzma_preset(&options, static_cast<uint32_t>(Effort(effort, 1, 5, 7)))) Failed("lzma preset");
    if (expected_size >= 0 && static_cast<uint64_t>(expected_size) < options.dict_size)
      options.dict_size = std::max<uint32_t>(LZMA_DICT_SIZE_MIN, static_cast<uint32_t>(expected_size));
    const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
    const lzma_ret rc = lzma_raw_encoder(&s_, filters.data());
    if (rc == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (rc != LZMA_OK) Failed("lzma could not start");
    // major, minor, properties size (LE16), then lc/lp/pb and the dictionary size (LE32).
    const uint32_t d = options.dict_size;
    prefix = {static_cast<uint8_t>(LZMA_VERSION_MAJOR),
              static_cast<uint8_t>(LZMA_VERSION_MINOR),
              5,
              0,
              static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc),
              static_cast<uint8_t>(d),
              static_cast<uint8_t>(d >> 8),
              static_cast<uint8_t>(d >> 16),
              static_cast<uint8_t>(d >> 24)};
  }
  ~LzmaCoder() override { lzma_end(&s_); }
  bool Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out, std::size_t out_size,
            std::size_t& made, bool finish) override {
    s_.next_in = in;
    s_.avail_in = in_size;
    s_.next_out = out;
    s_.avail_out = out_size;
    const lzma_ret rc = lzma_code(&s_, finish ? LZMA_FINISH : LZMA_RUN);
    used = in_size - s_.avail_in;
    made = out_size - s_.avail_out;
    if (rc == LZMA_STREAM_END) return true;
    if (rc == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (rc != LZMA_OK) Failed("lzma failed");
    return false;
  }

 private:
  lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZstdCoder final : public TMethodCompressStream::Coder {
 public:
  explicit ZstdCoder(TDeflateType effort) : c_(ZSTD_createCCtx()) {
    if (!c_) throw std::bad_alloc();
    if (ZSTD_isError(ZSTD_CCtx_setParameter(c_, ZSTD_c_compressionLevel, Effort(effort, 1, 3, 19))))
      Failed("zstd could not start");
  }
  ~ZstdCoder() override { ZSTD_freeCCtx(c_); }
  bool Step(const uint8_t* in, std::size_t in_size, std::size_t& used, uint8_t* out, std::size_t out_size,
            std::size_t& made, bool finish) override {
    ZSTD_inBuffer input{in, in_size, 0};
    ZSTD_outBuffer output{out, out_size, 0};
    const std::size_t rc = ZSTD_compressStream2(c_, &output, &input, finish ? ZSTD_e_end : ZSTD_e_continue);
    used = input.pos;
    made = output.pos;
    if (ZSTD_isError(rc)) Failed("zstd failed");
    return finish && rc == 0;
  }

 private:
  ZSTD_CCtx* c_;
};

std::unique_ptr<TMethodCompressStream::Coder> MakeCoder(uint16_t method, TDeflateType effort, int64_t size) {
  switch (method) {
    case codecs::kZipMethodBzip2:
      return std::make_unique<Bzip2Coder>(effort);
    case codecs::kZipMethodLzma:
      return std::make_unique<LzmaCoder>(effort, size);
    case codecs::kZipMethodZstd:
      return std::make_unique<ZstdCoder>(effort);
    default:
      Failed("no such method");
  }
}

}  // namespace

bool IsLibraryCompressMethod(uint16_t method) {
  return method == codecs::kZipMethodBzip2 || method == codecs::kZipMethodLzma ||
         method == codecs::kZipMethodZstd;
}

TMethodCompressStream::TMethodCompressStream(TStream32& destination, uint16_t method, TDeflateType effort,
                                             int64_t expected_size)
    : coder_(MakeCoder(method, effort, expected_size)), destination_(destination), output_(kOutputBuffer) {
  if (!coder_->prefix.empty())
    destination_.WriteBuffer(coder_->prefix.data(), static_cast<int64_t>(coder_->prefix.size()));
}

TMethodCompressStream::~TMethodCompressStream() = default;

int64_t TMethodCompressStream::Write(const void* buffer, int64_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  std::size_t left = static_cast<std::size_t>(std::max<int64_t>(count, 0));
  while (left > 0 && !(cancel_ && *cancel_)) {
    std::size_t used = 0, made = 0;
    coder_->Step(in, std::min(left, kMaxPiece), used, output_.data(), output_.size(), made, false);
    if (made > 0) destination_.WriteBuffer(output_.data(), static_cast<int64_t>(made));
    crc_ = Crc32Update(crc_, in, used);
    in += used;
    left -= used;
    consumed_ += static_cast<int64_t>(used);
    if (progress_ && used > 0) progress_(static_cast<int64_t>(used));
  }
  // A cancel is seen through the flag; the count stays whole so that WriteBuffer does not take
  // it for a failed write.
  return count;
}

int64_t TMethodCompressStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (offset == 0 && origin == soFromCurrent) return consumed_;
  return -1;
}

bool TMethodCompressStream::Finish() {
  while (!(cancel_ && *cancel_)) {
    std::size_t used = 0, made = 0;
    const bool done = coder_->Step(nullptr, 0, used, output_.data(), output_.size(), made, true);
    if (made > 0) destination_.WriteBuffer(output_.data(), static_cast<int64_t>(made));
    if (done) return true;
  }
  return false;
}

std::vector<uint8_t> CompressBuffer(uint16_t method, const uint8_t* data, std::size_t size,
                                    TDeflateType effort) {
  TMemoryStream32 memory;
  TMethodCompressStream stream(memory, method, effort, static_cast<int64_t>(size));
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.Finish();
  std::vector<uint8_t> out(static_cast<std::size_t>(memory.GetSize()));
  memory.SetPosition(0);
  if (!out.empty()) memory.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

}  // namespace orvix::zip
