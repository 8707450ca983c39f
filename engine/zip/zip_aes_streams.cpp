#include "engine/zip/zip_aes_streams.h"

#include <algorithm>
#include <cstring>

namespace orvix::zip {
namespace {

constexpr int64_t kPiece = 65536;

}  // namespace

TAesDecryptStream::TAesDecryptStream(TStream32& archive, int64_t start, int64_t size,
                                     const AesKeyMaterial& keys)
    : archive_(archive),
      start_(start),
      size_(size),
      keys_(keys),
      cipher_(std::make_unique<AesEntryCipher>(keys)) {}

TAesDecryptStream::~TAesDecryptStream() = default;

void TAesDecryptStream::Restart() {
  cipher_ = std::make_unique<AesEntryCipher>(keys_);
  done_ = 0;
  mac_result_ = -1;
}

int64_t TAesDecryptStream::ReadAt(int64_t position, uint8_t* buffer, int64_t count) {
  if (archive_.Seek(position, soFromBeginning) != position) return -1;
  return archive_.Read(buffer, count);
}

int64_t TAesDecryptStream::Read(void* buffer, int64_t count) {
  if (wanted_ < done_) Restart();
  // A seek forward: the skipped bytes still go through the MAC and the counter.
  while (done_ < wanted_) {
    uint8_t piece[4096];
    const int64_t n = ReadAt(start_ + done_, piece, std::min<int64_t>(sizeof piece, wanted_ - done_));
    if (n <= 0) return -1;
    cipher_->Decrypt(piece, static_cast<std::size_t>(n));
    done_ += n;
  }
  count = std::min(count, size_ - done_);
  if (count <= 0) return 0;
  const int64_t n = ReadAt(start_ + done_, static_cast<uint8_t*>(buffer), count);
  if (n <= 0) return n;
  cipher_->Decrypt(static_cast<uint8_t*>(buffer), static_cast<std::size_t>(n));
  done_ += n;
  wanted_ = done_;
  return n;
}

int64_t TAesDecryptStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = origin == soFromBeginning ? offset
                   : origin == soFromCurrent ? wanted_ + offset
                                             : size_ + offset;
  if (target < 0 || target > size_) return -1;
  wanted_ = target;
  return wanted_;
}

bool TAesDecryptStream::MacMatches() {
  if (mac_result_ >= 0) return mac_result_ == 1;
  std::vector<uint8_t> piece(kPiece);
  bool read_all = true;
  while (done_ < size_) {
    const int64_t n = ReadAt(start_ + done_, piece.data(), std::min<int64_t>(kPiece, size_ - done_));
    if (n <= 0) {
      read_all = false;
      break;
    }
    cipher_->Authenticate(piece.data(), static_cast<std::size_t>(n));
    done_ += n;
  }
  std::array<uint8_t, kAesMacSize> stored{};
  read_all =
      read_all && ReadAt(start_ + size_, stored.data(), kAesMacSize) == static_cast<int64_t>(kAesMacSize);
  const std::array<uint8_t, kAesMacSize> computed = cipher_->Mac();
  mac_result_ = read_all && computed == stored ? 1 : 0;
  return mac_result_ == 1;
}

int64_t TEncryptingStream::Write(const void* buffer, int64_t count) {
  const auto* in = static_cast<const uint8_t*>(buffer);
  int64_t left = count;
  while (left > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, kPiece));
    scratch_.assign(in, in + n);
    encrypt_(scratch_.data(), n);
    out_.WriteBuffer(scratch_.data(), static_cast<int64_t>(n));
    in += n;
    left -= static_cast<int64_t>(n);
  }
  return count;
}

}  // namespace orvix::zip
