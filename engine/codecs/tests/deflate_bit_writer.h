// A small DEFLATE writer for tests: emits exactly the symbols a test asks for (RFC 1951),
// so that edge cases and damaged streams are built in code, symbol by symbol.
#pragma once

#include <cstdint>
#include <vector>

namespace orvix::testing {

class DeflateBitWriter {
 public:
  // n bits of value, least significant first (header fields, extra bits).
  void Bits(uint32_t value, unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
      if (bitpos_ == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << bitpos_);
      bitpos_ = (bitpos_ + 1) & 7;
    }
  }
  // A Huffman code of len bits: most significant bit first.
  void Code(uint32_t code, unsigned len) {
    for (unsigned i = len; i-- > 0;) Bits((code >> i) & 1, 1);
  }
  void AlignToByte() { bitpos_ = 0; }
  void Byte(uint8_t b) {
    AlignToByte();
    bytes_.push_back(b);
  }

  // A stored block (len bytes of data); nlen is normally ~len.
  void Stored(const uint8_t* data, uint16_t len, bool last, int nlen = -1) {
    Bits(last ? 1 : 0, 1);
    Bits(0, 2);
    AlignToByte();
    Bits(len, 16);
    Bits(nlen < 0 ? static_cast<uint16_t>(~len) : static_cast<uint32_t>(nlen), 16);
    bytes_.insert(bytes_.end(), data, data + len);
  }

  // Fixed-code block symbols (RFC 1951 3.2.6).
  void FixedHeader(bool last) {
    Bits(last ? 1 : 0, 1);
    Bits(1, 2);
  }
  void FixedLitlen(unsigned sym) {
    if (sym < 144)
      Code(0x30 + sym, 8);
    else if (sym < 256)
      Code(0x190 + sym - 144, 9);
    else if (sym < 280)
      Code(sym - 256, 7);
    else
      Code(0xC0 + sym - 280, 8);
  }
  void FixedDist(unsigned code) { Code(code, 5); }

  // Length symbols 257..285 and distance codes 0..31 (RFC 1951 3.2.5; 30 and 31 are Deflate64's).
  static constexpr uint16_t kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr uint8_t kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr uint32_t kDistBase[32] = {
      1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
      257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
  static constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                             7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

  // A match in a fixed-code block: finds the length and distance codes the way an encoder
  // would. deflate64 selects code 285's 16-bit form for lengths above 257.
  void FixedMatch(uint32_t length, uint32_t dist, bool deflate64) {
    if (deflate64 && length > 257) {
      FixedLitlen(285);
      Bits(length - 3, 16);
    } else {
      unsigned i = 28;
      if (deflate64) i = 27;  // 285 means something else there
      while (kLenBase[i] > length) --i;
      if (!deflate64 && length == 258) i = 28;
      FixedLitlen(257 + i);
      Bits(length - kLenBase[i], kLenExtra[i]);
    }
    unsigned d = 31;
    while (kDistBase[d] > dist) --d;
    FixedDist(d);
    Bits(dist - kDistBase[d], kDistExtra[d]);
  }

  // Canonical codes for a set of code lengths (RFC 1951 3.2.2).
  static std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lens) {
    unsigned count[16] = {};
    for (uint8_t l : lens) ++count[l];
    count[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    for (unsigned len = 1; len < 16; ++len) {
      code = (code + count[len - 1]) << 1;
      next[len] = code;
    }
    std::vector<uint32_t> codes(lens.size());
    for (size_t s = 0; s < lens.size(); ++s)
      if (lens[s] != 0) codes[s] = next[lens[s]]++;
    return codes;
  }

  // A dynamic block header declaring the given literal/length and distance code lengths,
  // written with a complete code-length code (13 symbols of 4 bits, 6 of 5 bits) and no
  // repeat codes. Returns the literal/length and distance codes for the block's symbols.
  void DynamicHeader(bool last, const std::vector<uint8_t>& litlen_lens,
                     const std::vector<uint8_t>& dist_lens) {
    Bits(last ? 1 : 0, 1);
    Bits(2, 2);
    Bits(static_cast<uint32_t>(litlen_lens.size() - 257), 5);
    Bits(static_cast<uint32_t>(dist_lens.size() - 1), 5);
    Bits(19 - 4, 4);
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<uint8_t> cl_lens(19);
    for (unsigned s = 0; s < 19; ++s) cl_lens[s] = s < 13 ? 4 : 5;
    for (unsigned i = 0; i < 19; ++i) Bits(cl_lens[kOrder[i]], 3);
    auto cl_codes = CanonicalCodes(cl_lens);
    for (uint8_t l : litlen_lens) Code(cl_codes[l], cl_lens[l]);
    for (uint8_t l : dist_lens) Code(cl_codes[l], cl_lens[l]);
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  unsigned bitpos_ = 0;
};

}  // namespace orvix::testing
