// The static-Huffman LZ encoder of LHA's -lh5- and -lh6- (the block scheme lzh_decoder.h
// reads). Matches of 3 to 256 bytes are found through hash chains over a sliding dictionary,
// with one step of lazy evaluation: a match is taken only when the one starting at the next
// byte is not longer. Symbols are gathered per block; each block gets its own Huffman codes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvix::codecs {

struct LzhEncoderParams {
  unsigned dictionary_bits = 13;  // lh5 13 (8 KiB); lh6 14 (16 KiB) or 15 (32 KiB)
  unsigned position_codes = 14;   // dictionary bits + 1
  unsigned position_bits = 4;     // width of the position table's count: 4 for lh5, 5 for lh6
};

class LzhEncoder {
 public:
  // Takes the compressed bytes as they are made.
  using Sink = std::function<void(const uint8_t* data, std::size_t size)>;

  LzhEncoder(LzhEncoderParams params, Sink sink);
  ~LzhEncoder();

  void Write(const uint8_t* data, std::size_t size);
  // Codes what is left and hands over the last bytes.
  void Finish();
  // Compressed bytes handed to the sink so far (and held for it).
  uint64_t OutputBytes() const { return written_ + out_.size() + (held_ + 7) / 8; }

 private:
  static constexpr unsigned kMinMatch = 3;
  static constexpr unsigned kMaxMatch = 256;
  static constexpr unsigned kLiteralSymbols = 510;
  static constexpr unsigned kLengthSymbols = 19;
  static constexpr unsigned kBlockSymbols = 32000;
  static constexpr unsigned kHashBits = 15;

  void Compress(bool final);
  unsigned LongestMatch(int64_t pos, unsigned prev_length, uint32_t& distance);
  void Insert(int64_t pos);
  void Slide();
  void Literal(uint8_t byte);
  void Match(unsigned length, uint32_t distance);
  void SendBlock();
  void WriteLengths(const uint8_t* lengths, unsigned symbols, unsigned count_bits, int special);
  void Put(unsigned bits, uint32_t value);
  void FlushBits(bool all);

  const LzhEncoderParams params_;
  const uint32_t window_;
  Sink sink_;

  std::vector<uint8_t> text_;  // two dictionaries and a lookahead
  int64_t pos_ = 0;            // next byte to code
  int64_t end_ = 0;            // bytes held
  std::vector<int32_t> head_;
  std::vector<int32_t> prev_;
  // Lazy evaluation: the match found at the previous position, not yet taken.
  bool pending_ = false;
  unsigned pending_length_ = 0;
  uint32_t pending_distance_ = 0;

  std::vector<uint16_t> symbols_;
  std::vector<uint16_t> positions_;
  std::array<uint32_t, kLiteralSymbols> literal_freq_{};
  std::array<uint32_t, 32> position_freq_{};

  uint64_t bits_ = 0;
  unsigned held_ = 0;
  std::vector<uint8_t> out_;
  uint64_t written_ = 0;
};

}  // namespace orvix::codecs
