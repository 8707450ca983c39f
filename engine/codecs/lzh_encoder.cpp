#include "engine/codecs/lzh_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/codecs/lzh_huffman.h"

namespace orvix::codecs {
namespace {

constexpr unsigned kMaxChain = 128;
constexpr unsigned kNiceLength = 128;  // a match this long ends the search
constexpr unsigned kLazyLimit = 64;    // a pending match this long is taken without looking on
constexpr std::size_t kOutChunk = 32768;
constexpr int32_t kNone = -1;

uint32_t Hash(const uint8_t* p) {
  const uint32_t v = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  return (v * 2654435761u) >> (32 - 15);
}

// The position table's symbol for p = distance - 1: its bit length.
unsigned PositionSymbol(uint32_t p) { return static_cast<unsigned>(std::bit_width(p)); }

}  // namespace

LzhEncoder::LzhEncoder(LzhEncoderParams params, Sink sink)
    : params_(params),
      window_(uint32_t{1} << params.dictionary_bits),
      sink_(std::move(sink)),
      text_(2 * static_cast<std::size_t>(window_) + kMaxMatch),
      head_(std::size_t{1} << kHashBits, kNone),
      prev_(window_, kNone) {
  symbols_.reserve(kBlockSymbols);
  positions_.reserve(kBlockSymbols);
  out_.reserve(kOutChunk + 64);
}

LzhEncoder::~LzhEncoder() = default;

void LzhEncoder::Write(const uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (end_ == static_cast<int64_t>(text_.size())) Slide();
    const auto n = std::min<std::size_t>(size, text_.size() - static_cast<std::size_t>(end_));
    std::memcpy(text_.data() + end_, data, n);
    end_ += static_cast<int64_t>(n);
    data += n;
    size -= n;
    Compress(false);
  }
}

void LzhEncoder::Finish() {
  Compress(true);
  if (pending_) {
    Match(pending_length_, pending_distance_);
    pending_ = false;
  }
  if (!symbols_.empty()) SendBlock();
  FlushBits(true);
  if (!out_.empty()) {
    sink_(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
  }
}

// Drops the oldest dictionary: positions move down by its size, and chain links that pointed
// into it end.
void LzhEncoder::Slide() {
  std::memmove(text_.data(), text_.data() + window_, static_cast<std::size_t>(end_ - window_));
  pos_ -= window_;
  end_ -= window_;
  const auto w = static_cast<int32_t>(window_);
  for (int32_t& h : head_) h = h >= w ? h - w : kNone;
  for (int32_t& p : prev_) p = p >= w ? p - w : kNone;
}

void LzhEncoder::Insert(int64_t pos) {
  const uint32_t h = Hash(text_.data() + pos);
  prev_[static_cast<std::size_t>(pos) & (window_ - 1)] = head_[h];
  head_[h] = static_cast<int32_t>(pos);
}

unsigned LzhEncoder::LongestMatch(int64_t pos, unsigned prev_length, uint32_t& distance) {
  const unsigned limit = static_cast<unsigned>(std::min<int64_t>(kMaxMatch, end_ - pos));
  if (limit < kMinMatch) return 0;
  const uint8_t* here = text_.data() + pos;
  unsigned best = std::max(prev_length, kMinMatch - 1);
  unsigned found = 0;
  int32_t cand = head_[Hash(here)];
  for (unsigned chain = kMaxChain; cand != kNone && chain > 0; --chain) {
    const int64_t back = pos - cand;
    if (back <= 0 || back >= static_cast<int64_t>(window_)) break;
    const uint8_t* there = text_.data() + cand;
    if (best < limit && there[best] == here[best] && there[0] == here[0] && there[1] == here[1]) {
      unsigned len = 2;
      while (len < limit && there[len] == here[len]) ++len;
      if (len > best) {
        best = len;
        found = len;
        distance = static_cast<uint32_t>(back);
        if (len >= kNiceLength || len == limit) break;
      }
    }
    cand = prev_[static_cast<std::size_t>(cand) & (window_ - 1)];
  }
  return found >= kMinMatch ? found : 0;
}

void LzhEncoder::Compress(bool final) {
  const int64_t stop = final ? end_ : end_ - kMaxMatch;
  while (pos_ < stop) {
    if (pos_ + static_cast<int64_t>(kMinMatch) <= end_) {
      uint32_t distance = 0;
      const unsigned length =
          pending_ && pending_length_ >= kLazyLimit ? 0 : LongestMatch(pos_, pending_ ? pending_length_ : 0, distance);
      Insert(pos_);
      if (pending_ && length <= pending_length_) {
        // The match at the previous byte stands; the bytes it covers go into the chains.
        Match(pending_length_, pending_distance_);
        const int64_t last = pos_ - 1 + pending_length_;
        for (++pos_; pos_ < last; ++pos_) {
          if (pos_ + static_cast<int64_t>(kMinMatch) <= end_) Insert(pos_);
        }
        pending_ = false;
        continue;
      }
      if (pending_) Literal(text_[static_cast<std::size_t>(pos_ - 1)]);
      pending_ = length != 0;
      pending_length_ = length;
      pending_distance_ = distance;
      if (!pending_) Literal(text_[static_cast<std::size_t>(pos_)]);
      ++pos_;
      continue;
    }
    // The last bytes: too few for a match.
    if (pending_) {
      Match(pending_length_, pending_distance_);
      pos_ += pending_length_ - 1;
      pending_ = false;
      continue;
    }
    Literal(text_[static_cast<std::size_t>(pos_)]);
    ++pos_;
  }
}

void LzhEncoder::Literal(uint8_t byte) {
  symbols_.push_back(byte);
  positions_.push_back(0);
  ++literal_freq_[byte];
  if (symbols_.size() == kBlockSymbols) SendBlock();
}

void LzhEncoder::Match(unsigned length, uint32_t distance) {
  const auto c = static_cast<uint16_t>(length + 253);
  const uint32_t p = distance - 1;
  symbols_.push_back(c);
  positions_.push_back(static_cast<uint16_t>(p));
  ++literal_freq_[c];
  ++position_freq_[PositionSymbol(p)];
  if (symbols_.size() == kBlockSymbols) SendBlock();
}

void LzhEncoder::Put(unsigned bits, uint32_t value) {
  if (bits == 0) return;
  bits_ |= uint64_t{value & ((uint32_t{1} << bits) - 1)} << (64 - held_ - bits);
  held_ += bits;
  if (held_ >= 32) FlushBits(false);
}

void LzhEncoder::FlushBits(bool all) {
  while (held_ >= 8) {
    out_.push_back(static_cast<uint8_t>(bits_ >> 56));
    bits_ <<= 8;
    held_ -= 8;
  }
  if (all && held_ > 0) {
    out_.push_back(static_cast<uint8_t>(bits_ >> 56));
    bits_ = 0;
    held_ = 0;
  }
  if (out_.size() >= kOutChunk) {
    sink_(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
  }
}

// A code-length table as the decoder's ReadLengthTable takes it: the count, then each length
// in 3 bits, 7 and up in unary; after index `special`, 2 bits of zero lengths skipped.
void LzhEncoder::WriteLengths(const uint8_t* lengths, unsigned symbols, unsigned count_bits, int special) {
  unsigned n = symbols;
  while (n > 0 && lengths[n - 1] == 0) --n;
  Put(count_bits, n);
  unsigned i = 0;
  while (i < n) {
    const unsigned k = lengths[i++];
    if (k <= 6) {
      Put(3, k);
    } else {
      Put(k - 3, (1u << (k - 3)) - 2);
    }
    if (static_cast<int>(i) == special) {
      while (i < 6 && lengths[i] == 0) ++i;
      Put(2, (i - 3) & 3);
    }
  }
}

void LzhEncoder::SendBlock() {
  std::array<uint8_t, kLiteralSymbols> c_len{};
  LzhCodeLengths(literal_freq_, kLzhMaxCodeLength, c_len);
  std::array<uint16_t, kLiteralSymbols> c_code{};
  LzhCanonicalCodes(c_len, c_code);
  const unsigned np = params_.position_codes;
  std::array<uint8_t, 32> p_len{};
  LzhCodeLengths(std::span(position_freq_.data(), np), kLzhMaxCodeLength, std::span(p_len.data(), np));
  std::array<uint16_t, 32> p_code{};
  LzhCanonicalCodes(std::span(p_len.data(), np), std::span(p_code.data(), np));

  auto only_symbol = [](std::span<const uint32_t> freq) {
    unsigned used = 0, which = 0;
    for (std::size_t i = 0; i < freq.size(); ++i) {
      if (freq[i] != 0) {
        ++used;
        which = static_cast<unsigned>(i);
      }
    }
    return std::pair{used, which};
  };

  Put(16, static_cast<uint32_t>(symbols_.size()));
  const auto [c_used, c_only] = only_symbol(literal_freq_);
  if (c_used <= 1) {
    Put(5, 0);
    Put(5, 0);
    Put(9, 0);
    Put(9, c_only);
  } else {
    // The literal/length lengths, coded with their own table of 19 symbols: 0 one unused
    // symbol, 1 a run of 3 to 18, 2 a run of 20 to 531, 3 to 18 a length of 1 to 16.
    unsigned n = kLiteralSymbols;
    while (n > 0 && c_len[n - 1] == 0) --n;
    std::array<uint32_t, kLengthSymbols> t_freq{};
    for (unsigned i = 0; i < n;) {
      const unsigned k = c_len[i++];
      if (k != 0) {
        ++t_freq[k + 2];
        continue;
      }
      unsigned run = 1;
      while (i < n && c_len[i] == 0) ++i, ++run;
      if (run <= 2) {
        t_freq[0] += run;
      } else if (run <= 18) {
        ++t_freq[1];
      } else if (run == 19) {
        ++t_freq[0];
        ++t_freq[1];
      } else {
        ++t_freq[2];
      }
    }
    std::array<uint8_t, kLengthSymbols> t_len{};
    LzhCodeLengths(t_freq, kLzhMaxCodeLength, t_len);
    std::array<uint16_t, kLengthSymbols> t_code{};
    LzhCanonicalCodes(t_len, t_code);
    const auto [t_used, t_only] = only_symbol(t_freq);
    if (t_used <= 1) {
      Put(5, 0);
      Put(5, t_only);
    } else {
      WriteLengths(t_len.data(), kLengthSymbols, 5, 3);
    }
    Put(9, n);
    for (unsigned i = 0; i < n;) {
      const unsigned k = c_len[i++];
      if (k != 0) {
        Put(t_len[k + 2], t_code[k + 2]);
        continue;
      }
      unsigned run = 1;
      while (i < n && c_len[i] == 0) ++i, ++run;
      if (run <= 2) {
        for (unsigned j = 0; j < run; ++j) Put(t_len[0], t_code[0]);
      } else if (run <= 18) {
        Put(t_len[1], t_code[1]);
        Put(4, run - 3);
      } else if (run == 19) {
        Put(t_len[0], t_code[0]);
        Put(t_len[1], t_code[1]);
        Put(4, 15);
      } else {
        Put(t_len[2], t_code[2]);
        Put(9, run - 20);
      }
    }
  }
  const auto [p_used, p_only] = only_symbol(std::span(position_freq_.data(), np));
  if (p_used <= 1) {
    Put(params_.position_bits, 0);
    Put(params_.position_bits, p_only);
  } else {
    WriteLengths(p_len.data(), np, params_.position_bits, -1);
  }

  for (std::size_t i = 0; i < symbols_.size(); ++i) {
    const unsigned c = symbols_[i];
    Put(c_len[c], c_code[c]);
    if (c < 256) continue;
    const uint32_t p = positions_[i];
    const unsigned j = PositionSymbol(p);
    Put(p_len[j], p_code[j]);
    if (j > 1) Put(j - 1, p);
  }
  symbols_.clear();
  positions_.clear();
  literal_freq_.fill(0);
  position_freq_.fill(0);
}

}  // namespace orvix::codecs
