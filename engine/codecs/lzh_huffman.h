// Canonical prefix codes as the LZH family writes them: code lengths of at most 16 bits, codes
// numbered from the shortest length up and, within a length, in symbol order (the scheme of
// the published ar002 sources). Read MSB first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/codecs/lzh_bit_reader.h"

namespace orvix::codecs {

inline constexpr unsigned kLzhMaxCodeLength = 16;

// A decoding table: the first root_bits bits of the next 16 index it; codes longer than that
// lead to a second-level block indexed by the remaining 16 - root_bits bits.
//
// Entry: bits 0-15 the symbol (or the block's offset), bits 16-20 the code length,
// bit 30 "second level", bit 31 "no code starts so" (a hole of an incomplete code).
class LzhTable {
 public:
  explicit LzhTable(unsigned root_bits) : root_bits_(root_bits) {}

  // False when a length is past 16 or the lengths over-fill the code space. An incomplete
  // code is accepted; only decoding one of its holes fails.
  bool Build(std::span<const uint8_t> lengths);
  // Every code is symbol, and reading it uses no bits (a table of one symbol).
  void BuildSingle(uint16_t symbol);

  // The next symbol, or -1 for a hole. Needs 16 bits in the reader.
  int Decode(MsbBitReader& in) const {
    const uint32_t peek = in.Peek(16);
    uint32_t e = entries_[peek >> (16 - root_bits_)];
    if (e & kSecondLevel) [[unlikely]]
      e = entries_[(e & 0xFFFF) + (peek & ((1u << (16 - root_bits_)) - 1))];
    if (e & kHole) [[unlikely]]
      return -1;
    in.Drop((e >> 16) & 31);
    return static_cast<int>(e & 0xFFFF);
  }

 private:
  static constexpr uint32_t kSecondLevel = 1u << 30;
  static constexpr uint32_t kHole = 1u << 31;

  unsigned root_bits_;
  std::vector<uint32_t> entries_;
};

// Code lengths of at most max_length bits for the frequencies (0: symbol unused), as the
// encoder needs them: a Huffman code, with the longest codes shortened the ar002 way when
// they pass max_length. With fewer than two symbols used every length is 0.
void LzhCodeLengths(std::span<const uint32_t> freq, unsigned max_length, std::span<uint8_t> lengths);

// The canonical codes for the lengths (the codes Build decodes).
void LzhCanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes);

}  // namespace orvix::codecs
