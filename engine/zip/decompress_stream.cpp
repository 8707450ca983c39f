// TDecompressStream: bounded reads of an entry's compressed bytes, decryption of each block as
// it arrives, and the decoder or a plain copy behind it.
#include "engine/zip/decompress_stream.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/codecs/explode.h"
#include "engine/codecs/library_decoders.h"
#include "engine/codecs/unreduce.h"
#include "engine/codecs/unshrink.h"
#include "engine/core/errors.h"

namespace orvix::zip {

using namespace codecs;  // NOLINT: the stream drives the shared inflate decoder
namespace {

// The decoder's windows are 32-bit; one call never asks for more than this.
constexpr int64_t kMaxInflateOut = int64_t{1} << 30;

bool IsLegacy(uint16_t method) {
  return method >= kMethodShrunk && method <= kMethodImploded;
}

std::unique_ptr<LegacyZipDecoder> MakeLegacyDecoder(uint16_t method, uint16_t flags, uint64_t out_size) {
  if (method == kMethodShrunk) return std::make_unique<Unshrinker>(out_size);
  if (method == kMethodImploded) return std::make_unique<Exploder>(flags, out_size);
  return std::make_unique<Unreducer>(method - kMethodReducedFirst + 1u, out_size);
}

}  // namespace

TDecompressStream::TDecompressStream(TStream32& archive, uint16_t method, uint64_t compressed_size,
                                     const std::optional<ZipKeys>& keys, const TCopyControl& control,
                                     uint16_t flags, int64_t uncompressed_size)
    : TCustomStream(archive, control),
      method_(method),
      compressed_size_(static_cast<int64_t>(
          std::min<uint64_t>(compressed_size, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))),
      data_start_(WrappedPosition()),
      saved_keys_(keys),
      keys_(keys) {
  if (method_ != kMethodStored && method_ != kMethodDeflate && method_ != kMethodDeflate64 &&
      !IsLegacy(method_) && !IsLibraryMethod(method_))
    throw E_RAISE(kMsgUnsupportedMethod);
  if (IsLibraryMethod(method_)) {
    legacy_ = MakeLibraryDecoder(method_, flags, uncompressed_size);
  } else if (IsLegacy(method_)) {
    if (uncompressed_size < 0) throw E_RAISE(kMsgDecompressionError);
    legacy_ = MakeLegacyDecoder(method_, flags, static_cast<uint64_t>(uncompressed_size));
  } else if (method_ != kMethodStored) {
    // ZIP entries are raw DEFLATE; the Deflate64 mode doubles the window by itself.
    z_.mode = method_ == kMethodDeflate64 ? InflateMode::Deflate64 : InflateMode::Deflate;
    int status = InflateInit(&z_, -15);
    if (status == kInflateMemError) throw std::bad_alloc();
    if (status != kInflateOk) throw E_RAISE(kMsgDecompressionError);
  }
  bytes_left_ = compressed_size_;
}

TDecompressStream::~TDecompressStream() {
  if (method_ == kMethodDeflate || method_ == kMethodDeflate64) InflateEnd(&z_);
  // A destructor must not throw; a stream that cannot seek back keeps its position.
  try {
    Wrapped().Seek(data_start_ + TotalIn(), soFromBeginning);
  } catch (...) {
  }
}

int64_t TDecompressStream::TotalIn() const {
  if (legacy_) return static_cast<int64_t>(legacy_->TotalIn());
  return method_ == kMethodStored ? fed_ : static_cast<int64_t>(z_.total_in);
}

int64_t TDecompressStream::Read(void* buffer, int64_t count) {
  if (status_ < 0) return status_;
  if (ended_ || count <= 0) return 0;
  count = std::min(count, kMaxTransfer);
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t produced = method_ == kMethodStored ? ReadStored(out, count)
                     : legacy_                ? ReadLegacy(out, count)
                                              : ReadInflated(out, count);
  if (produced > 0) {
    crc_.Update(out, static_cast<std::size_t>(produced));
    total_out_ += produced;
    control_.Report(produced);
    return produced;
  }
  return status_ < 0 ? status_ : 0;
}

int64_t TDecompressStream::ReadStored(unsigned char* out, int64_t count) {
  int64_t produced = 0;
  while (produced < count && !Cancelled()) {
    int64_t want = std::min(count - produced, compressed_size_ - fed_);
    if (want == 0) {
      ended_ = true;
      break;
    }
    int64_t n = ReadWrapped(out + produced, want);
    if (n <= 0) {
      status_ = kInflateBufError;
      break;
    }
    // Decrypted in the caller's buffer: stored bytes pass through once, so no copy is needed.
    if (keys_) keys_->DecryptBuffer(out + produced, static_cast<std::size_t>(n));
    fed_ += n;
    bytes_left_ -= n;
    produced += n;
  }
  return produced;
}

int64_t TDecompressStream::FillBuffer() {
  int64_t want = std::min<int64_t>(kBufferSize, compressed_size_ - fed_);
  if (want == 0 || archive_short_) return 0;
  int64_t n = ReadWrapped(buffer_.data(), want);
  if (n <= 0) {
    archive_short_ = true;
    return 0;
  }
  if (keys_) keys_->DecryptBuffer(buffer_.data(), static_cast<std::size_t>(n));
  fed_ += n;
  bytes_left_ -= n;
  return n;
}

bool TDecompressStream::Refill() {
  int64_t n = FillBuffer();
  if (n == 0) return false;
  z_.next_in = buffer_.data();
  z_.avail_in = static_cast<uint32_t>(n);
  return true;
}

int64_t TDecompressStream::ReadInflated(unsigned char* out, int64_t count) {
  int64_t produced = 0;
  while (produced < count && !Cancelled()) {
    if (z_.avail_in == 0) Refill();
    const uint32_t room = static_cast<uint32_t>(std::min(count - produced, kMaxInflateOut));
    const uint64_t in_before = z_.total_in;
    z_.next_out = out + produced;
    z_.avail_out = room;
    int status = Inflate(&z_, kInflateNoFlush);
    produced += room - z_.avail_out;
    if (status == kInflateStreamEnd) {
      ended_ = true;
      break;
    }
    const bool moved = z_.total_in != in_before || z_.avail_out != room;
    if (status == kInflateOk && moved) continue;
    if (status == kInflateOk || status == kInflateBufError) {
      // Stuck with room to spare: the decoder wants input that is not there. Either the
      // archive ended early, or the entry's compressed bytes are used up before the
      // stream's last block: the entry is damaged.
      status_ = archive_short_ ? kInflateBufError : kInflateDataError;
    } else {
      // Raw streams never ask for a dictionary; anything else negative is the decoder's word.
      status_ = status < 0 ? status : kInflateDataError;
    }
    break;
  }
  return produced;
}

int64_t TDecompressStream::ReadLegacy(unsigned char* out, int64_t count) {
  int64_t produced = 0;
  LegacyIo& io = legacy_io_;
  while (produced < count && !Cancelled()) {
    if (io.avail_in == 0 && !io.input_ended) {
      int64_t n = FillBuffer();
      io.next_in = buffer_.data();
      io.avail_in = static_cast<std::size_t>(n);
      io.input_ended = n == 0;
    }
    const std::size_t room = static_cast<std::size_t>(count - produced);
    const std::size_t in_before = io.avail_in;
    io.next_out = out + produced;
    io.avail_out = room;
    const LegacyStatus status = legacy_->Decode(io);
    produced += static_cast<int64_t>(room - io.avail_out);
    if (status == LegacyStatus::kEnd) {
      ended_ = true;
      break;
    }
    if (status != LegacyStatus::kOk) {
      Fail(status);
      break;
    }
    // The decoders pad the end of the input with zero bits and stop with a status there;
    // standing still after the end would be their fault, and must not hang the caller.
    if (io.input_ended && io.avail_out == room && io.avail_in == in_before) {
      Fail(LegacyStatus::kTruncated);
      break;
    }
  }
  return produced;
}

void TDecompressStream::Fail(LegacyStatus status) {
  switch (status) {
    case LegacyStatus::kBadData:
      status_ = kInflateDataError;
      error_code_ = kMsgBadBlock;
      break;
    case LegacyStatus::kBadTree:
      status_ = kInflateDataError;
      error_code_ = kMsgAmbiguousShannonFanoTree;
      break;
    case LegacyStatus::kStringTooLong:
      status_ = kInflateDataError;
      error_code_ = kMsgStackOverflow;
      break;
    default:
      // The compressed bytes ran out before the recorded size: a cut archive, or a damaged
      // entry whose data ends early.
      status_ = archive_short_ ? kInflateBufError : kInflateDataError;
      error_code_ = kMsgDecompressionError;
      break;
  }
}

void TDecompressStream::Rewind() {
  if (legacy_) {
    legacy_->Reset();
    legacy_io_ = {};
  } else if (method_ != kMethodStored) {
    InflateReset(&z_);
    z_.next_in = nullptr;
    z_.avail_in = 0;
  }
  SetWrappedPosition(data_start_);
  keys_ = saved_keys_;
  crc_.Reset();
  fed_ = 0;
  total_out_ = 0;
  bytes_left_ = compressed_size_;
  archive_short_ = false;
  ended_ = false;
  status_ = kInflateOk;
  error_code_ = kMsgDecompressionError;
}

void TDecompressStream::Skip(int64_t count) {
  unsigned char piece[kSkipPiece];
  while (count > 0) {
    int64_t n = Read(piece, std::min(count, kSkipPiece));
    if (n <= 0) break;
    count -= n;
  }
}

int64_t TDecompressStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (origin == soFromBeginning && offset == 0) {
    Rewind();
  } else if (origin == soFromBeginning && offset > total_out_) {
    Skip(offset - total_out_);
  } else if (origin == soFromCurrent && offset > 0) {
    Skip(offset);
  }
  return total_out_;
}

}  // namespace orvix::zip
