// LHA's -lh1-: the LZHUF scheme published by Haruyasu Yoshizaki and Haruhiko Okumura (1988).
// Literals and match lengths (3 to 60) share one adaptive Huffman code of 314 symbols whose
// tree is updated after every symbol and halved when the root's count reaches 0x8000; the
// upper six bits of a position come from a fixed code of 64 symbols, the lower six as they
// are. The 4096-byte window starts filled with spaces, and matches may reach into them.
#pragma once

#include <array>
#include <cstdint>

#include "engine/codecs/lzh_bit_reader.h"
#include "engine/codecs/lzh_huffman.h"

namespace orvix::codecs {

class LzhufDecoder final : public LzhDecoder {
 public:
  LzhufDecoder(LzhSource source, uint64_t out_size);

  std::size_t Read(uint8_t* out, std::size_t n) override;

 private:
  static constexpr unsigned kSymbols = 314;             // 256 literals, 58 lengths
  static constexpr unsigned kNodes = 2 * kSymbols - 1;  // the tree; the root is the last
  static constexpr unsigned kRoot = kNodes - 1;
  static constexpr uint32_t kMaxFreq = 0x8000;
  static constexpr unsigned kWindow = 4096;

  void StartTree();
  void Rebuild();
  void Update(unsigned symbol);
  int DecodeSymbol();

  const uint64_t out_size_;
  MsbBitReader in_;
  LzhTable position_table_{8};
  std::array<uint32_t, kNodes + 1> freq_{};
  std::array<uint16_t, kNodes + kSymbols> parent_{};  // leaves' parents at kNodes + symbol
  std::array<uint16_t, kNodes> child_{};              // the 0-side child; leaves: kNodes + symbol
  std::array<uint8_t, kWindow> ring_{};
  uint64_t pos_ = 0;
  uint32_t copy_left_ = 0;
  uint32_t copy_distance_ = 0;
};

}  // namespace orvix::codecs
