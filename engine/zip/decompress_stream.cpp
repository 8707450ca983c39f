// TDecompressStream: bounded reads of an entry's compressed bytes, decryption of each block as
// it arrives, and the decoder or a plain copy behind it.
#include "engine/zip/decompress_stream.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/core/errors.h"

namespace orvix::zip {

using namespace codecs;  // NOLINT: the stream drives the shared inflate decoder
namespace {

// The decoder's windows are 32-bit; one call never asks for more than this.
constexpr int64_t kMaxInflateOut = int64_t{1} << 30;

}  // namespace

TDecompressStream::TDecompressStream(TStream32& archive, uint16_t method, uint64_t compressed_size,
                                     const std::optional<ZipKeys>& keys, const TCopyControl& control)
    : TCustomStream(archive, control),
      method_(method),
      compressed_size_(static_cast<int64_t>(
          std::min<uint64_t>(compressed_size, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))),
      data_start_(WrappedPosition()),
      saved_keys_(keys),
      keys_(keys) {
  if (method_ != kMethodStored && method_ != kMethodDeflate && method_ != kMethodDeflate64)
    throw E_RAISE(kMsgUnsupportedMethod);
  if (method_ != kMethodStored) {
    // ZIP entries are raw DEFLATE; the Deflate64 mode doubles the window by itself.
    z_.mode = method_ == kMethodDeflate64 ? InflateMode::Deflate64 : InflateMode::Deflate;
    int status = InflateInit(&z_, -15);
    if (status == kInflateMemError) throw std::bad_alloc();
    if (status != kInflateOk) throw E_RAISE(kMsgDecompressionError);
  }
  bytes_left_ = compressed_size_;
}

TDecompressStream::~TDecompressStream() {
  if (method_ != kMethodStored) InflateEnd(&z_);
  // A destructor must not throw; a stream that cannot seek back keeps its position.
  try {
    Wrapped().Seek(data_start_ + TotalIn(), soFromBeginning);
  } catch (...) {
  }
}

int64_t TDecompressStream::TotalIn() const {
  return method_ == kMethodStored ? fed_ : static_cast<int64_t>(z_.total_in);
}

int64_t TDecompressStream::Read(void* buffer, int64_t count) {
  if (status_ < 0) return status_;
  if (ended_ || count <= 0) return 0;
  count = std::min(count, kMaxTransfer);
  auto* out = static_cast<unsigned char*>(buffer);
  int64_t produced = method_ == kMethodStored ? ReadStored(out, count) : ReadInflated(out, count);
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

bool TDecompressStream::Refill() {
  int64_t want = std::min<int64_t>(kBufferSize, compressed_size_ - fed_);
  if (want == 0 || archive_short_) return false;
  int64_t n = ReadWrapped(buffer_.data(), want);
  if (n <= 0) {
    archive_short_ = true;
    return false;
  }
  if (keys_) keys_->DecryptBuffer(buffer_.data(), static_cast<std::size_t>(n));
  fed_ += n;
  bytes_left_ -= n;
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

void TDecompressStream::Rewind() {
  if (method_ != kMethodStored) {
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
