#include "engine/codecs/lzhuf_decoder.h"

#include <algorithm>

namespace orvix::codecs {
namespace {

// Lengths of the fixed code for a position's upper six bits: 1 code of 3 bits, 3 of 4,
// 8 of 5, 12 of 6, 24 of 7 and 16 of 8.
constexpr std::array<uint8_t, 64> kPositionLengths = [] {
  std::array<uint8_t, 64> l{};
  constexpr unsigned counts[] = {1, 3, 8, 12, 24, 16};
  unsigned k = 0;
  for (unsigned i = 0; i < 6; ++i)
    for (unsigned j = 0; j < counts[i]; ++j) l[k++] = static_cast<uint8_t>(3 + i);
  return l;
}();

}  // namespace

LzhufDecoder::LzhufDecoder(LzhSource source, uint64_t out_size) : out_size_(out_size), in_(std::move(source)) {
  position_table_.Build(kPositionLengths);
  ring_.fill(' ');
  StartTree();
  if (out_size_ == 0) status_ = LzhStatus::kEnd;
}

void LzhufDecoder::StartTree() {
  for (unsigned i = 0; i < kSymbols; ++i) {
    freq_[i] = 1;
    child_[i] = static_cast<uint16_t>(i + kNodes);
    parent_[i + kNodes] = static_cast<uint16_t>(i);
  }
  for (unsigned i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
    freq_[j] = freq_[i] + freq_[i + 1];
    child_[j] = static_cast<uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<uint16_t>(j);
  }
  freq_[kNodes] = 0xFFFF;  // a sentinel above every count
  parent_[kRoot] = 0;
}

// Halves the counts of the leaves and builds the tree again from them, keeping the nodes
// ordered by count.
void LzhufDecoder::Rebuild() {
  unsigned j = 0;
  for (unsigned i = 0; i < kNodes; ++i) {
    if (child_[i] >= kNodes) {
      freq_[j] = (freq_[i] + 1) / 2;
      child_[j] = child_[i];
      ++j;
    }
  }
  for (unsigned i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
    const uint32_t f = freq_[i] + freq_[i + 1];
    unsigned k = node;
    while (f < freq_[k - 1]) --k;
    std::copy_backward(freq_.begin() + k, freq_.begin() + node, freq_.begin() + node + 1);
    std::copy_backward(child_.begin() + k, child_.begin() + node, child_.begin() + node + 1);
    freq_[k] = f;
    child_[k] = static_cast<uint16_t>(i);
  }
  for (unsigned i = 0; i < kNodes; ++i) {
    const unsigned k = child_[i];
    if (k >= kNodes) {
      parent_[k] = static_cast<uint16_t>(i);
    } else {
      parent_[k] = parent_[k + 1] = static_cast<uint16_t>(i);
    }
  }
}

// Counts the symbol, and swaps each node on its way to the root past the nodes whose
// counts it now exceeds.
void LzhufDecoder::Update(unsigned symbol) {
  if (freq_[kRoot] == kMaxFreq) Rebuild();
  unsigned c = parent_[symbol + kNodes];
  do {
    const uint32_t k = ++freq_[c];
    unsigned l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const unsigned i = child_[c];
      parent_[i] = static_cast<uint16_t>(l);
      if (i < kNodes) parent_[i + 1] = static_cast<uint16_t>(l);
      const unsigned j = child_[l];
      child_[l] = static_cast<uint16_t>(i);
      parent_[j] = static_cast<uint16_t>(c);
      if (j < kNodes) parent_[j + 1] = static_cast<uint16_t>(c);
      child_[c] = static_cast<uint16_t>(j);
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

int LzhufDecoder::DecodeSymbol() {
  unsigned c = child_[kRoot];
  while (c < kNodes) {
    in_.Refill();
    c = child_[c + in_.Peek(1)];
    in_.Drop(1);
  }
  c -= kNodes;
  Update(c);
  return static_cast<int>(c);
}

std::size_t LzhufDecoder::Read(uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  constexpr unsigned mask = kWindow - 1;
  while (done < n) {
    if (copy_left_ != 0) {
      const auto k = static_cast<uint32_t>(std::min<std::size_t>(copy_left_, n - done));
      for (uint32_t i = 0; i < k; ++i) {
        const uint8_t b = ring_[(pos_ + i - copy_distance_) & mask];
        ring_[(pos_ + i) & mask] = b;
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
    const int c = DecodeSymbol();
    if (in_.Overrun()) [[unlikely]] {
      status_ = LzhStatus::kTruncated;
      break;
    }
    if (c < 256) {
      ring_[pos_ & mask] = static_cast<uint8_t>(c);
      out[done++] = static_cast<uint8_t>(c);
      ++pos_;
      continue;
    }
    in_.Refill();
    const int upper = position_table_.Decode(in_);
    const uint32_t position = static_cast<uint32_t>(upper) << 6 | in_.Bits(6);
    const auto length = static_cast<uint32_t>(c - 253);
    if (length > out_size_ - pos_ || in_.Overrun()) [[unlikely]] {
      status_ = in_.Overrun() ? LzhStatus::kTruncated : LzhStatus::kBadData;
      break;
    }
    copy_left_ = length;
    copy_distance_ = position + 1;
  }
  if (status_ != LzhStatus::kEnd && in_.ReadFailed()) status_ = LzhStatus::kReadError;
  return done;
}

}  // namespace orvix::codecs
