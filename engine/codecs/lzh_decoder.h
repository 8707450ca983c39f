// The static-Huffman LZ decoder of LHA's -lh4- to -lh7- (and ARJ methods 1 to 3): the block
// scheme of the published ar002 sources. Each block starts with its number of codes (16 bits),
// then three code-length tables: the one the literal/length lengths are coded with (19 symbols,
// 5-bit count, three 2-bit zero lengths allowed after the third), the literal/length table
// (510 symbols, 9-bit count) and the position table (dictionary bits + 1 symbols). A
// literal/length code c below 256 is a byte, otherwise a match of c - 253 bytes; a position
// code j gives the distance 1 + (j == 0 ? 0 : 2^(j-1) + j-1 more bits).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/codecs/lzh_bit_reader.h"
#include "engine/codecs/lzh_huffman.h"

namespace orvix::codecs {

struct LzhStaticParams {
  unsigned dictionary_bits = 13;  // lh4 12, lh5 13, lh6 15, lh7 16
  unsigned position_bits = 4;     // width of the position table's count: 4 up to lh5, 5 above
};

class LzhStaticDecoder final : public LzhDecoder {
 public:
  LzhStaticDecoder(LzhStaticParams params, LzhSource source, uint64_t out_size);

  std::size_t Read(uint8_t* out, std::size_t n) override;

 private:
  static constexpr unsigned kLiteralSymbols = 510;
  static constexpr unsigned kLengthSymbols = 19;

  bool Fail(LzhStatus why) {
    status_ = why;
    return false;
  }
  bool ReadBlockHeader();
  // The length table of count bits' width; special: the index after which a 2-bit count of
  // zero lengths follows (-1: none).
  bool ReadLengthTable(unsigned symbols, unsigned count_bits, int special, LzhTable& table);
  bool ReadLiteralTable();

  const unsigned positions_;
  const unsigned position_bits_;
  const uint64_t out_size_;
  const uint64_t window_;
  MsbBitReader in_;
  std::vector<uint8_t> ring_;
  uint64_t mask_;
  uint64_t pos_ = 0;  // bytes produced
  uint32_t block_left_ = 0;
  uint32_t copy_left_ = 0;
  uint32_t copy_distance_ = 0;
  LzhTable lengths_table_{8};
  LzhTable literal_table_{12};
  LzhTable position_table_{8};
};

}  // namespace orvix::codecs
