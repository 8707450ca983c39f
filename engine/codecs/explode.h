// Implode decoder (ZIP method 6, PKWARE's application note "Imploding"): a sliding window of
// 4 or 8 KiB (general-purpose flag bit 1) whose literals, lengths and distances are coded with
// Shannon-Fano trees stored at the start of the data; with flag bit 2 literals have a tree of
// their own and matches are at least 3 bytes long, else literals are plain bytes and matches
// at least 2.
#pragma once

#include <array>
#include <cstdint>

#include "engine/codecs/legacy_zip_codec.h"

namespace orvix::codecs {

// A Shannon-Fano code as the application note builds it from bit lengths: sorted by length,
// the longest codes get the smallest values, and a code is read from the stream one bit at a
// time, its most significant bit first.
class ShannonFanoTree {
 public:
  static constexpr unsigned kMaxLength = 16;

  // lengths[i] is symbol i's code length, 1..16. False when the lengths over-fill the code
  // space or a code would be the prefix of a longer one (the tree is ambiguous).
  bool Build(const uint8_t* lengths, unsigned symbols);
  // The next symbol, or -1 when the bits meet no code of the tree.
  int Decode(LsbBitReader& bits) const;

 private:
  std::array<uint16_t, kMaxLength + 1> count_{};
  std::array<uint32_t, kMaxLength + 1> first_{};   // the smallest code of each length
  std::array<uint16_t, kMaxLength + 1> offset_{};  // where that length's symbols start in symbol_
  std::array<uint8_t, 256> symbol_{};
};

class Exploder final : public LegacyZipDecoder {
 public:
  // flags: the entry's general-purpose flags (bits 1 and 2 are read); out_size: the entry's
  // uncompressed size.
  Exploder(uint16_t flags, uint64_t out_size);

  LegacyStatus Decode(LegacyIo& io) override;
  void Reset() override;
  uint64_t TotalIn() const override { return bits_.ConsumedBytes(); }
  uint64_t TotalOut() const override { return out_.Total(); }

 private:
  enum Tree : uint8_t { kLiteralTree, kLengthTree, kDistanceTree };

  // Reads the stored trees; waiting is set when more input is needed first.
  LegacyStatus ReadTrees(LegacyIo& io, bool& waiting);
  LegacyStatus NextSymbol();

  const bool big_window_;
  const bool literal_tree_;
  LsbBitReader bits_;
  // Tree reading: which tree, how many of its data bytes remain (-1: the count byte is next),
  // and how many symbol lengths are filled.
  unsigned tree_ = kLiteralTree;
  int tree_bytes_left_ = -1;
  unsigned filled_ = 0;
  bool trees_done_ = false;
  std::array<uint8_t, 256> lengths_{};
  std::array<ShannonFanoTree, 3> trees_;
  LegacyOutput out_;
  LegacyStatus failed_ = LegacyStatus::kOk;
};

}  // namespace orvix::codecs
