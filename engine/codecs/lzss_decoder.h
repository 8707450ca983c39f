// LArc's two LZSS methods, as LHA archivers read them. Both copy from a ring whose write
// position starts F bytes before its end and name a match by its absolute place in the ring.
//   -lzs-: 2048-byte ring (spaces), F = 17; a 1 bit then a literal byte, or a 0 bit, an 11-bit
//          place and a 4-bit length (+2). Bits MSB first.
//   -lz5-: 4096-byte ring, F = 18; a flag byte for every eight items (LSB first, 1 literal);
//          a match is two bytes: the place's low 8 bits, then its high 4 bits and length - 3.
//          The ring starts with a fixed pattern the compressor also assumes (below).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codecs/lzh_bit_reader.h"

namespace orvix::codecs {

class LzssDecoder final : public LzhDecoder {
 public:
  enum class Variant : uint8_t { kLzs, kLz5 };

  LzssDecoder(Variant variant, LzhSource source, uint64_t out_size);

  std::size_t Read(uint8_t* out, std::size_t n) override;

 private:
  bool NextItem();  // sets up a literal or a match in copy_*

  const Variant variant_;
  const uint64_t out_size_;
  const uint32_t mask_;
  MsbBitReader in_;
  std::vector<uint8_t> ring_;
  uint32_t write_ = 0;  // ring index of the next byte
  uint64_t produced_ = 0;
  unsigned flags_ = 0;  // -lz5-: the flag byte, with a marker bit above the unused flags
  uint32_t copy_left_ = 0;
  uint32_t copy_from_ = 0;
};

}  // namespace orvix::codecs
