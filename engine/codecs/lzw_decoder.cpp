#include "engine/codecs/lzw_decoder.h"

#include <algorithm>

namespace orvix::codecs {
namespace {

constexpr std::size_t kInputBuffer = 1 << 16;

}  // namespace

LzwDecoder::LzwDecoder(int max_bits, bool block_mode, Input input)
    : input_(std::move(input)),
      in_(kInputBuffer),
      max_bits_(std::clamp(max_bits, kMinBits, kMaxBits)),
      block_mode_(block_mode),
      max_code_((1u << kMinBits) - 1),
      free_ent_(block_mode ? kClear + 1 : kClear),
      prefix_(std::size_t{1} << kMaxBits),
      suffix_(std::size_t{1} << kMaxBits) {
  for (uint32_t c = 0; c < 256; ++c) suffix_[c] = static_cast<uint8_t>(c);
  pending_.reserve(std::size_t{1} << kMaxBits);
}

bool LzwDecoder::Fill(int bits) {
  while (bit_count_ < bits) {
    if (in_pos_ == in_len_) {
      if (input_ended_) return false;
      const int64_t n = input_(in_.data(), static_cast<int64_t>(in_.size()));
      if (n < 0) status_ = LzwStatus::kReadError;
      if (n <= 0) {
        input_ended_ = true;
        return false;
      }
      in_pos_ = 0;
      in_len_ = static_cast<std::size_t>(n);
    }
    bit_buffer_ |= static_cast<uint64_t>(in_[in_pos_++]) << bit_count_;
    bit_count_ += 8;
  }
  return true;
}

bool LzwDecoder::NextCode(uint32_t& code) {
  if (!Fill(n_bits_)) return false;
  code = static_cast<uint32_t>(bit_buffer_ & ((1u << n_bits_) - 1));
  bit_buffer_ >>= n_bits_;
  bit_count_ -= n_bits_;
  period_bits_ += static_cast<uint64_t>(n_bits_);
  return true;
}

void LzwDecoder::SkipRestOfGroup() {
  const uint64_t group = static_cast<uint64_t>(n_bits_) * 8;
  uint64_t skip = (group - period_bits_ % group) % group;
  while (skip > 0) {
    const int step = static_cast<int>(std::min<uint64_t>(skip, 32));
    if (!Fill(step)) {
      bit_buffer_ = 0;
      bit_count_ = 0;
      break;
    }
    bit_buffer_ >>= step;
    bit_count_ -= step;
    skip -= static_cast<uint64_t>(step);
  }
  period_bits_ = 0;
}

bool LzwDecoder::DecodeOne() {
  while (true) {
    if (free_ent_ > max_code_ && n_bits_ < max_bits_) {
      SkipRestOfGroup();
      ++n_bits_;
      max_code_ = n_bits_ == max_bits_ ? (1u << n_bits_) : (1u << n_bits_) - 1;
    }
    uint32_t code;
    if (!NextCode(code)) return false;
    if (block_mode_ && code == kClear) {
      SkipRestOfGroup();
      n_bits_ = kMinBits;
      max_code_ = (1u << n_bits_) - 1;
      free_ent_ = kClear + 1;
      old_code_ = -1;
      continue;
    }
    if (old_code_ < 0) {
      if (code >= 256) {
        status_ = LzwStatus::kBadCode;
        return false;
      }
      fin_char_ = static_cast<uint8_t>(code);
      old_code_ = static_cast<int32_t>(code);
      pending_.push_back(fin_char_);
      return true;
    }
    const uint32_t in_code = code;
    if (code >= free_ent_) {
      // The string being defined: the previous one and its own first byte (KwKwK).
      if (code > free_ent_) {
        status_ = LzwStatus::kBadCode;
        return false;
      }
      pending_.push_back(fin_char_);
      code = static_cast<uint32_t>(old_code_);
    }
    while (code >= 256) {
      pending_.push_back(suffix_[code]);
      code = prefix_[code];
    }
    fin_char_ = suffix_[code];
    pending_.push_back(fin_char_);
    if (free_ent_ < (1u << max_bits_)) {
      prefix_[free_ent_] = static_cast<uint16_t>(old_code_);
      suffix_[free_ent_] = fin_char_;
      ++free_ent_;
    }
    old_code_ = static_cast<int32_t>(in_code);
    return true;
  }
}

int64_t LzwDecoder::Read(uint8_t* out, int64_t count) {
  if (status_ != LzwStatus::kOk) return -1;
  int64_t done = 0;
  while (done < count) {
    if (pending_.empty()) {
      if (ended_ || !DecodeOne()) {
        ended_ = true;
        if (status_ != LzwStatus::kOk) return done > 0 ? done : -1;
        break;
      }
    }
    const std::size_t n = std::min<std::size_t>(pending_.size(), static_cast<std::size_t>(count - done));
    for (std::size_t i = 0; i < n; ++i) {
      out[done++] = pending_.back();
      pending_.pop_back();
    }
  }
  return done;
}

}  // namespace orvix::codecs
