#include "engine/codecs/lzss_decoder.h"

#include <algorithm>
#include <cstring>

namespace orvix::codecs {
namespace {

constexpr uint32_t kLzsRing = 2048;
constexpr uint32_t kLzsLookahead = 17;
constexpr uint32_t kLz5Ring = 4096;
constexpr uint32_t kLz5Lookahead = 18;

// -lz5-'s starting ring: 13 copies of every byte value, the values up, the values down, 128
// zeros, spaces up to the write position and zeros after it.
void FillLz5Ring(std::vector<uint8_t>& ring) {
  std::size_t at = 0;
  for (unsigned v = 0; v < 256; ++v, at += 13) std::memset(ring.data() + at, static_cast<int>(v), 13);
  for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[at++] = static_cast<uint8_t>(255 - v);
  std::memset(ring.data() + at, 0, 128);
  at += 128;
  std::memset(ring.data() + at, ' ', kLz5Ring - kLz5Lookahead - at);
  std::memset(ring.data() + kLz5Ring - kLz5Lookahead, 0, kLz5Lookahead);
}

}  // namespace

LzssDecoder::LzssDecoder(Variant variant, LzhSource source, uint64_t out_size)
    : variant_(variant),
      out_size_(out_size),
      mask_((variant == Variant::kLzs ? kLzsRing : kLz5Ring) - 1),
      in_(std::move(source)),
      ring_(mask_ + 1, ' ') {
  if (variant_ == Variant::kLz5) FillLz5Ring(ring_);
  write_ = mask_ + 1 - (variant_ == Variant::kLzs ? kLzsLookahead : kLz5Lookahead);
  if (out_size_ == 0) status_ = LzhStatus::kEnd;
}

bool LzssDecoder::NextItem() {
  if (variant_ == Variant::kLzs) {
    if (in_.Bits(1) == 1) {
      const auto b = static_cast<uint8_t>(in_.Bits(8));
      ring_[write_] = b;
      copy_from_ = write_;
      copy_left_ = 1;
      return true;
    }
    copy_from_ = in_.Bits(11);
    copy_left_ = in_.Bits(4) + 2;
    return true;
  }
  // -lz5- is byte-aligned: bits 8 at a time.
  if (flags_ <= 1) flags_ = in_.Bits(8) | 0x100;
  const bool literal = flags_ & 1;
  flags_ >>= 1;
  if (literal) {
    ring_[write_] = static_cast<uint8_t>(in_.Bits(8));
    copy_from_ = write_;
    copy_left_ = 1;
    return true;
  }
  const uint32_t low = in_.Bits(8);
  const uint32_t high = in_.Bits(8);
  copy_from_ = low | (high & 0xF0) << 4;
  copy_left_ = (high & 0x0F) + 3;
  return true;
}

std::size_t LzssDecoder::Read(uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (copy_left_ != 0) {
      const auto k = static_cast<uint32_t>(std::min<std::size_t>(copy_left_, n - done));
      for (uint32_t i = 0; i < k; ++i) {
        const uint8_t b = ring_[copy_from_];
        ring_[write_] = b;
        out[done + i] = b;
        copy_from_ = (copy_from_ + 1) & mask_;
        write_ = (write_ + 1) & mask_;
      }
      produced_ += k;
      done += k;
      copy_left_ -= k;
      continue;
    }
    if (status_ != LzhStatus::kOk) break;
    if (produced_ == out_size_) {
      status_ = LzhStatus::kEnd;
      break;
    }
    NextItem();
    if (in_.Overrun()) [[unlikely]] {
      copy_left_ = 0;
      status_ = LzhStatus::kTruncated;
      break;
    }
    if (copy_left_ > out_size_ - produced_) [[unlikely]] {
      copy_left_ = 0;
      status_ = LzhStatus::kBadData;
      break;
    }
  }
  if (status_ != LzhStatus::kEnd && in_.ReadFailed()) status_ = LzhStatus::kReadError;
  return done;
}

}  // namespace orvix::codecs
