// Implode decoder. The trees are read a byte at a time, so a call can stop inside them; after
// that every step is one symbol (a literal, or a match with its distance and length), whose
// bits, 48 at most, are gathered before it is decoded.
#include "engine/codecs/explode.h"

namespace orvix::codecs {

namespace {

// A match: flag bit, 7 low distance bits, two codes of up to 16 bits, 8 extra length bits.
constexpr unsigned kMaxSymbolBits = 1 + 7 + 16 + 16 + 8;
constexpr unsigned kLengthSymbols = 64;
constexpr unsigned kDistanceSymbols = 64;

}  // namespace

// The application note's construction: walk the symbols from the longest code to the
// shortest (within one length from the last symbol to the first), giving each the code value
// after the previous one's, counted in 16-bit units. Code space left over is allowed here and
// fails only if a code lands in it; codes that overlap make the tree ambiguous.
bool ShannonFanoTree::Build(const uint8_t* lengths, unsigned symbols) {
  count_.fill(0);
  for (unsigned i = 0; i < symbols; ++i) {
    if (lengths[i] == 0 || lengths[i] > kMaxLength) return false;
    ++count_[lengths[i]];
  }
  uint32_t code = 0;  // in units of 2^-16 of the code space
  uint16_t next = 0;
  for (unsigned len = kMaxLength; len >= 1; --len) {
    offset_[len] = next;
    const uint32_t step = uint32_t{1} << (kMaxLength - len);
    if (count_[len] == 0) continue;
    // A shorter code must start on its own boundary, or a longer one before it would begin
    // with the same bits.
    if (code & (step - 1)) return false;
    first_[len] = code >> (kMaxLength - len);
    code += step * count_[len];
    if (code > (uint32_t{1} << kMaxLength)) return false;
    for (unsigned i = symbols; i-- > 0;)
      if (lengths[i] == len) symbol_[next++] = static_cast<uint8_t>(i);
  }
  return true;
}

int ShannonFanoTree::Decode(LsbBitReader& bits) const {
  uint32_t code = 0;
  for (unsigned len = 1; len <= kMaxLength; ++len) {
    code = (code << 1) | bits.Get(1);
    if (code - first_[len] < count_[len]) return symbol_[offset_[len] + code - first_[len]];
  }
  return -1;
}

Exploder::Exploder(uint16_t flags, uint64_t out_size)
    : big_window_((flags & 2) != 0), literal_tree_((flags & 4) != 0), out_(out_size) {
  Reset();
}

void Exploder::Reset() {
  bits_.Reset();
  tree_ = literal_tree_ ? kLiteralTree : kLengthTree;
  tree_bytes_left_ = -1;
  filled_ = 0;
  trees_done_ = false;
  out_.Reset();
  failed_ = LegacyStatus::kOk;
}

LegacyStatus Exploder::Decode(LegacyIo& io) {
  if (failed_ != LegacyStatus::kOk) return failed_;
  for (;;) {
    if (LegacyStatus stop; out_.Flush(io, stop)) return stop;

    LegacyStatus status;
    if (!trees_done_) {
      bool waiting = false;
      status = ReadTrees(io, waiting);
      if (waiting) return LegacyStatus::kOk;
    } else {
      if (!bits_.Ensure(kMaxSymbolBits, io)) return LegacyStatus::kOk;
      status = NextSymbol();
    }
    if (status != LegacyStatus::kOk) [[unlikely]] {
      failed_ = status;
      return status;
    }
  }
}

// Each tree: a byte holding the number of data bytes less one, then per data byte a run of
// (high nibble + 1) symbols of code length (low nibble + 1). The runs must fill the tree's
// symbols exactly.
LegacyStatus Exploder::ReadTrees(LegacyIo& io, bool& waiting) {
  while (!trees_done_) {
    if (!bits_.Ensure(8, io)) {
      waiting = true;
      return LegacyStatus::kOk;
    }
    const uint32_t byte = bits_.Get(8);
    if (bits_.Overrun()) return LegacyStatus::kTruncated;
    const unsigned symbols = tree_ == kLiteralTree  ? 256
                             : tree_ == kLengthTree ? kLengthSymbols
                                                    : kDistanceSymbols;
    if (tree_bytes_left_ < 0) {
      tree_bytes_left_ = static_cast<int>(byte) + 1;
      filled_ = 0;
      continue;
    }
    const unsigned run = (byte >> 4) + 1;
    if (filled_ + run > symbols) return LegacyStatus::kBadTree;
    for (unsigned i = 0; i < run; ++i) lengths_[filled_++] = static_cast<uint8_t>((byte & 15) + 1);
    if (--tree_bytes_left_ != 0) continue;
    if (filled_ != symbols || !trees_[tree_].Build(lengths_.data(), symbols)) return LegacyStatus::kBadTree;
    tree_bytes_left_ = -1;
    if (tree_ == kDistanceTree) {
      trees_done_ = true;
    } else {
      tree_ = tree_ + 1;
    }
  }
  return LegacyStatus::kOk;
}

LegacyStatus Exploder::NextSymbol() {
  bool bad_code = false;
  if (bits_.Get(1) != 0) {
    int literal = literal_tree_ ? trees_[kLiteralTree].Decode(bits_) : static_cast<int>(bits_.Get(8));
    bad_code = literal < 0;
    if (!bad_code) out_.SetLiteral(static_cast<uint8_t>(literal));
  } else {
    const unsigned low_bits = big_window_ ? 7 : 6;
    const uint32_t low = bits_.Get(low_bits);
    const int high = trees_[kDistanceTree].Decode(bits_);
    const int length_code = trees_[kLengthTree].Decode(bits_);
    bad_code = high < 0 || length_code < 0;
    if (!bad_code) {
      uint32_t length = static_cast<uint32_t>(length_code) + (literal_tree_ ? 3 : 2);
      if (length_code == 63) length += bits_.Get(8);
      out_.SetMatch(((static_cast<uint32_t>(high) << low_bits) | low) + 1, length);
    }
  }
  // Bits past the end of the data decode as anything; that is truncation, whatever they said.
  if (bits_.Overrun()) {
    out_.Drop();
    return LegacyStatus::kTruncated;
  }
  if (bad_code) {
    out_.Drop();
    return LegacyStatus::kBadTree;
  }
  return LegacyStatus::kOk;
}

}  // namespace orvix::codecs
