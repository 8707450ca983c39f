// Reduce decoder. Two layers, run one byte at a time so that any call can stop between bytes:
// the follower-set layer turns bits into bytes, and the expansion turns those bytes into
// output, either as literals or as copies from the last 4096 bytes.
//
// B(N), the width of an index into a set of N followers, is "the minimal number of bits
// required to encode N-1" with at least one bit: a set of one follower still spends a bit on
// its index. An index past the set's end is damaged data.
#include "engine/codecs/unreduce.h"

#include <bit>

namespace orvix::codecs {

namespace {

constexpr uint8_t kDle = 144;

unsigned IndexBits(unsigned set_size) {
  return set_size <= 2 ? 1 : static_cast<unsigned>(std::bit_width(set_size - 1));
}

}  // namespace

Unreducer::Unreducer(unsigned factor, uint64_t out_size) : factor_(factor), out_(out_size) {
  Reset();
}

void Unreducer::Reset() {
  bits_.Reset();
  stage_ = Stage::SetSize;
  set_ = 255;
  member_ = 0;
  set_size_.fill(0);
  last_ = 0;
  expand_ = ExpandState::Literal;
  v_ = 0;
  length_ = 0;
  out_.Reset();
  failed_ = LegacyStatus::kOk;
}

LegacyStatus Unreducer::Decode(LegacyIo& io) {
  if (failed_ != LegacyStatus::kOk) return failed_;
  for (;;) {
    if (LegacyStatus stop; out_.Flush(io, stop)) return stop;

    LegacyStatus status = LegacyStatus::kOk;
    if (stage_ != Stage::Data) {
      bool waiting = false;
      status = ReadSets(io, waiting);
      if (waiting) return LegacyStatus::kOk;
    } else {
      uint8_t byte;
      if (!NextByte(io, byte, status)) return LegacyStatus::kOk;
      if (status == LegacyStatus::kOk) Expand(byte);
    }
    if (status != LegacyStatus::kOk) [[unlikely]] {
      failed_ = status;
      return status;
    }
  }
}

// The sets come first, S(255) down to S(0): each a 6-bit count and that many bytes.
LegacyStatus Unreducer::ReadSets(LegacyIo& io, bool& waiting) {
  while (stage_ != Stage::Data) {
    const unsigned width = stage_ == Stage::SetSize ? 6 : 8;
    if (!bits_.Ensure(width, io)) {
      waiting = true;
      return LegacyStatus::kOk;
    }
    const uint32_t value = bits_.Get(width);
    if (bits_.Overrun()) return LegacyStatus::kTruncated;
    if (stage_ == Stage::SetSize) {
      if (value > kMaxFollowers) return LegacyStatus::kBadData;
      set_size_[set_] = static_cast<uint8_t>(value);
      member_ = 0;
      if (value != 0) {
        stage_ = Stage::SetMember;
        continue;
      }
    } else {
      followers_[set_][member_++] = static_cast<uint8_t>(value);
      if (member_ < set_size_[set_]) continue;
    }
    if (set_ == 0) {
      stage_ = Stage::Data;
    } else {
      --set_;
      stage_ = Stage::SetSize;
    }
  }
  return LegacyStatus::kOk;
}

bool Unreducer::NextByte(LegacyIo& io, uint8_t& byte, LegacyStatus& status) {
  const unsigned size = set_size_[last_];
  if (!bits_.Ensure(size == 0 ? 8 : 9, io)) return false;
  if (size == 0 || bits_.Get(1) != 0) {
    byte = static_cast<uint8_t>(bits_.Get(8));
  } else {
    const uint32_t index = bits_.Get(IndexBits(size));
    if (index >= size) {
      status = bits_.Overrun() ? LegacyStatus::kTruncated : LegacyStatus::kBadData;
      return true;
    }
    byte = followers_[last_][index];
  }
  if (bits_.Overrun()) status = LegacyStatus::kTruncated;
  last_ = byte;
  return true;
}

// The expansion's state machine (the application note's states 0 to 3). With factor f the
// byte V after DLE keeps the length in its low 8-f bits and the distance's high bits above.
void Unreducer::Expand(uint8_t c) {
  const unsigned length_mask = 0xFFu >> factor_;
  switch (expand_) {
    case ExpandState::Literal:
      if (c == kDle) {
        expand_ = ExpandState::AfterDle;
      } else {
        out_.SetLiteral(c);
      }
      break;
    case ExpandState::AfterDle:
      if (c == 0) {
        out_.SetLiteral(kDle);
        expand_ = ExpandState::Literal;
      } else {
        v_ = c;
        length_ = c & length_mask;
        expand_ = length_ == length_mask ? ExpandState::LengthByte : ExpandState::DistanceByte;
      }
      break;
    case ExpandState::LengthByte:
      length_ += c;
      expand_ = ExpandState::DistanceByte;
      break;
    case ExpandState::DistanceByte:
      out_.SetMatch((static_cast<uint32_t>(v_ >> (8 - factor_)) << 8) + c + 1, length_ + 3);
      expand_ = ExpandState::Literal;
      break;
  }
}

}  // namespace orvix::codecs
