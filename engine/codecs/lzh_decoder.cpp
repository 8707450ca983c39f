#include "engine/codecs/lzh_decoder.h"

#include <algorithm>

namespace orvix::codecs {

LzhStaticDecoder::LzhStaticDecoder(LzhStaticParams params, LzhSource source, uint64_t out_size)
    : positions_(params.dictionary_bits + 1),
      position_bits_(params.position_bits),
      out_size_(out_size),
      window_(uint64_t{1} << params.dictionary_bits),
      in_(std::move(source)),
      ring_(static_cast<std::size_t>(window_)),
      mask_(window_ - 1) {
  if (out_size_ == 0) status_ = LzhStatus::kEnd;
}

bool LzhStaticDecoder::ReadLengthTable(unsigned symbols, unsigned count_bits, int special, LzhTable& table) {
  const unsigned n = in_.Bits(count_bits);
  if (n == 0) {
    const unsigned only = in_.Bits(count_bits);
    if (only >= symbols) [[unlikely]]
      return Fail(LzhStatus::kBadTable);
    table.BuildSingle(static_cast<uint16_t>(only));
    return true;
  }
  if (n > symbols) [[unlikely]]
    return Fail(LzhStatus::kBadTable);
  std::array<uint8_t, 32> lengths{};
  unsigned i = 0;
  while (i < n) {
    unsigned len = in_.Bits(3);
    // 7 goes on in unary: each further 1 bit adds one, a 0 ends it.
    if (len == 7) {
      while (in_.Bits(1) == 1) {
        if (++len > kLzhMaxCodeLength) [[unlikely]]
          return Fail(LzhStatus::kBadTable);
      }
    }
    lengths[i++] = static_cast<uint8_t>(len);
    if (static_cast<int>(i) == special) {
      unsigned zeros = in_.Bits(2);
      if (i + zeros > symbols) [[unlikely]]
        return Fail(LzhStatus::kBadTable);
      while (zeros-- > 0) lengths[i++] = 0;
    }
  }
  if (!table.Build(std::span(lengths.data(), symbols))) [[unlikely]]
    return Fail(LzhStatus::kBadTable);
  return true;
}

bool LzhStaticDecoder::ReadLiteralTable() {
  const unsigned n = in_.Bits(9);
  if (n == 0) {
    const unsigned only = in_.Bits(9);
    if (only >= kLiteralSymbols) [[unlikely]]
      return Fail(LzhStatus::kBadTable);
    literal_table_.BuildSingle(static_cast<uint16_t>(only));
    return true;
  }
  if (n > kLiteralSymbols) [[unlikely]]
    return Fail(LzhStatus::kBadTable);
  std::array<uint8_t, kLiteralSymbols> lengths{};
  unsigned i = 0;
  while (i < n) {
    in_.Refill();
    const int c = lengths_table_.Decode(in_);
    if (c < 0) [[unlikely]]
      return Fail(LzhStatus::kBadTable);
    if (c > 2) {
      lengths[i++] = static_cast<uint8_t>(c - 2);
      continue;
    }
    // Runs of unused symbols: 1, 3 to 18, or 20 to 531.
    const unsigned zeros = c == 0 ? 1 : c == 1 ? in_.Bits(4) + 3 : in_.Bits(9) + 20;
    if (i + zeros > kLiteralSymbols) [[unlikely]]
      return Fail(LzhStatus::kBadTable);
    i += zeros;
  }
  if (!literal_table_.Build(lengths)) [[unlikely]]
    return Fail(LzhStatus::kBadTable);
  return true;
}

bool LzhStaticDecoder::ReadBlockHeader() {
  const uint32_t count = in_.Bits(16);
  // A count of 0 wraps to 65536 in the decoders archivers have always used.
  block_left_ = count == 0 ? 65536 : count;
  if (!ReadLengthTable(kLengthSymbols, 5, 3, lengths_table_) || !ReadLiteralTable() ||
      !ReadLengthTable(positions_, position_bits_, -1, position_table_)) {
    return false;
  }
  if (in_.Overrun()) [[unlikely]]
    return Fail(LzhStatus::kTruncated);
  return true;
}

std::size_t LzhStaticDecoder::Read(uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  uint8_t* ring = ring_.data();
  while (done < n) {
    if (copy_left_ != 0) {
      const auto k = static_cast<uint32_t>(std::min<std::size_t>(copy_left_, n - done));
      uint64_t from = pos_ - copy_distance_;
      for (uint32_t i = 0; i < k; ++i) {
        const uint8_t b = ring[(from + i) & mask_];
        ring[(pos_ + i) & mask_] = b;
        out[done + i] = b;
      }
      pos_ += k;
      done += k;
      copy_left_ -= k;
      continue;
    }
    if (status_ != LzhStatus::kOk) break;
    if (pos_ == out_size_) {
      status_ = LzhStatus::kEnd;
      break;
    }
    if (block_left_ == 0 && !ReadBlockHeader()) break;
    --block_left_;
    in_.Refill();
    const int c = literal_table_.Decode(in_);
    if (c < 256) [[likely]] {
      if (c < 0) [[unlikely]] {
        Fail(LzhStatus::kBadData);
        break;
      }
      ring[pos_ & mask_] = static_cast<uint8_t>(c);
      out[done++] = static_cast<uint8_t>(c);
      ++pos_;
      if (in_.Overrun()) [[unlikely]]
        Fail(LzhStatus::kTruncated);
      continue;
    }
    in_.Refill();
    const int j = position_table_.Decode(in_);
    if (j < 0) [[unlikely]] {
      Fail(LzhStatus::kBadData);
      break;
    }
    const uint32_t p = j == 0 ? 0 : (1u << (j - 1)) + in_.Bits(static_cast<unsigned>(j - 1));
    const uint64_t distance = uint64_t{p} + 1;
    const auto length = static_cast<uint32_t>(c - 253);
    if (distance > pos_ || distance > window_ || length > out_size_ - pos_ || in_.Overrun()) [[unlikely]] {
      Fail(in_.Overrun() ? LzhStatus::kTruncated : LzhStatus::kBadData);
      break;
    }
    copy_left_ = length;
    copy_distance_ = static_cast<uint32_t>(distance);
  }
  if (status_ != LzhStatus::kEnd && in_.ReadFailed()) status_ = LzhStatus::kReadError;
  return done;
}

}  // namespace orvix::codecs
