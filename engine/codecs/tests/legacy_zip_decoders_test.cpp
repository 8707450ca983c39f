#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/codecs/explode.h"
#include "engine/codecs/tests/decode_in_pieces.h"
#include "engine/codecs/tests/legacy_zip_streams.h"
#include "engine/codecs/unreduce.h"
#include "engine/codecs/unshrink.h"

namespace orvix::codecs {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Decoded;
using testing::DecodeInPieces;
using testing::DeflateBitWriter;
using testing::ImplodeWriter;
using testing::LegacyStream;
using testing::ReduceWriter;
using testing::ShrinkWriter;

std::unique_ptr<LegacyZipDecoder> MakeDecoder(uint16_t method, uint16_t flags, uint64_t out_size) {
  if (method == 1) return std::make_unique<Unshrinker>(out_size);
  if (method == 6) return std::make_unique<Exploder>(flags, out_size);
  return std::make_unique<Unreducer>(method - 1u, out_size);
}

TEST(LegacyZipDecoders, HandBuiltStreamsDecodeInAnyPieces) {
  for (const LegacyStream& s : testing::GoodLegacyStreams()) {
    SCOPED_TRACE(s.what);
    SCOPED_TRACE(s.method);
    auto d = MakeDecoder(s.method, s.flags, s.plain.size());
    for (auto [in_piece, out_piece] : {std::pair<size_t, size_t>{1 << 16, 1 << 16}, {1, 1}, {3, 7}}) {
      d->Reset();
      Decoded r = DecodeInPieces(*d, s.data, in_piece, out_piece);
      EXPECT_EQ(r.status, LegacyStatus::kEnd);
      EXPECT_EQ(r.out, s.plain);
      EXPECT_EQ(d->TotalOut(), s.plain.size());
      EXPECT_LE(d->TotalIn(), s.data.size());
    }
  }
}

// The recorded size decides where the data ends: less stops early, more runs into the end of
// the input, which is a truncated entry and never a success.
TEST(LegacyZipDecoders, StopAtTheRecordedSizeAndReportTruncation) {
  for (const LegacyStream& s : testing::GoodLegacyStreams()) {
    SCOPED_TRACE(s.what);
    auto shorter = MakeDecoder(s.method, s.flags, s.plain.size() - 3);
    Decoded r = DecodeInPieces(*shorter, s.data, 5, 64);
    EXPECT_EQ(r.status, LegacyStatus::kEnd);
    EXPECT_EQ(r.out, s.plain.substr(0, s.plain.size() - 3));

    auto longer = MakeDecoder(s.method, s.flags, s.plain.size() + 1000);
    r = DecodeInPieces(*longer, s.data, 5, 64);
    EXPECT_EQ(r.status, LegacyStatus::kTruncated);
    EXPECT_EQ(r.out.substr(0, s.plain.size()), s.plain);
    LegacyIo none;
    EXPECT_EQ(longer->Decode(none), LegacyStatus::kTruncated) << "a failure stays";
  }
}

// The application note's own example: lengths 3,3,3,3,3,2,4,4 give symbol 5 the code 11,
// symbols 0..4 the codes 101, 100, 011, 010, 001 (the last symbol of a length gets the
// smallest code), symbols 6 and 7 the codes 0001 and 0000; read most significant bit first.
TEST(ShannonFanoTree, BuildsTheApplicationNoteExample) {
  const uint8_t lengths[] = {3, 3, 3, 3, 3, 2, 4, 4};
  ShannonFanoTree tree;
  ASSERT_TRUE(tree.Build(lengths, 8));
  DeflateBitWriter w;
  const std::pair<uint32_t, unsigned> codes[] = {{0b101, 3}, {0b100, 3}, {0b011, 3},  {0b010, 3},
                                                 {0b001, 3}, {0b11, 2},  {0b0001, 4}, {0b0000, 4}};
  for (auto [code, len] : codes) w.Code(code, len);
  LegacyIo io;
  io.next_in = w.bytes().data();
  io.avail_in = w.bytes().size();
  io.input_ended = true;
  LsbBitReader bits;
  for (int symbol = 0; symbol < 8; ++symbol) {
    ASSERT_TRUE(bits.Ensure(16, io));
    EXPECT_EQ(tree.Decode(bits), symbol);
  }
}

Bytes ImplodeWithLengthTree(const std::vector<uint8_t>& length_tree) {
  ImplodeWriter w;
  w.Tree(length_tree).Tree(testing::kSixBitTree).RawLiteral('x');
  w.Match(0, 6, 63, 6, 0, 1);
  return w.Data();
}

// Damaged streams end in the status that names the fault, without reading or writing outside
// their buffers (the sanitizer build checks) and without looping.
TEST(LegacyZipDecoders, DamagedStreamsFailWithTheirStatus) {
  const auto self_loop =
      ShrinkWriter().Code('a').Code('b').Code(257).PartialClear().Code('c').Code(257).Bytes();
  auto too_wide = ShrinkWriter().Code('a');
  for (int i = 0; i < 5; ++i) too_wide.Wider();
  std::vector<std::string> abc_sets(256);
  abc_sets[0] = "abc";
  const Bytes good_implode = testing::ImplodeRawLiterals().data;

  struct Case {
    const char* what;
    uint16_t method;
    uint16_t flags;
    Bytes data;
    LegacyStatus status;
  };
  const Case cases[] = {
      {"shrink: first code is not a byte", 1, 0, ShrinkWriter().Code(300).Bytes(), LegacyStatus::kBadData},
      {"shrink: 256 followed by 3", 1, 0, ShrinkWriter().Code('a').Code(256).Code(3).Bytes(),
       LegacyStatus::kBadData},
      {"shrink: code size past 13 bits", 1, 0, too_wide.Bytes(), LegacyStatus::kBadData},
      {"shrink: a string defined from itself after a partial clear", 1, 0, self_loop,
       LegacyStatus::kStringTooLong},
      {"shrink: a chain into a freed slot", 1, 0,
       ShrinkWriter().Code('a').Code('b').Code(257).Code(259).PartialClear().Code(258).Bytes(),
       LegacyStatus::kBadData},
      {"shrink: cut after the first code", 1, 0, ShrinkWriter().Code('a').Bytes(), LegacyStatus::kTruncated},
      {"reduce: a follower set of 33", 2, 0, Bytes{33}, LegacyStatus::kBadData},
      {"reduce: an index past its set", 3, 0, ReduceWriter(abc_sets).Bits(0, 1).Bits(3, 2).Data(),
       LegacyStatus::kBadData},
      {"reduce: cut inside the follower sets", 4, 0, Bytes(20, 0), LegacyStatus::kTruncated},
      {"implode: a length tree that over-fills (64 codes of 5 bits)", 6, 0,
       ImplodeWithLengthTree({0xF4, 0xF4, 0xF4, 0xF4}), LegacyStatus::kBadTree},
      {"implode: a run past the tree's 64 symbols", 6, 0,
       ImplodeWithLengthTree({0xF5, 0xF5, 0xF5, 0xF5, 0x05}), LegacyStatus::kBadTree},
      {"implode: a tree with too few symbols", 6, 0, ImplodeWithLengthTree({0xF5, 0xF5, 0xF5}),
       LegacyStatus::kBadTree},
      {"implode: a 5-bit code after an odd number of 6-bit codes (ambiguous)", 6, 0,
       ImplodeWithLengthTree({0xF5, 0xF5, 0xF5, 0xE5, 0x04}), LegacyStatus::kBadTree},
      {"implode: a zero-length tree byte count leaves the literal tree short", 6, 4, Bytes{0, 0xF7},
       LegacyStatus::kBadTree},
      {"implode: a distance code that meets no leaf of a half-full tree", 6, 0,
       [] {
         ImplodeWriter w;
         w.Tree(testing::kSixBitTree).Tree({0xF6, 0xF6, 0xF6, 0xF6}).RawLiteral('x');
         w.Match(0, 6, 0x7F, 7, 0, 6).Bits(0xFFFF, 16);
         return w.Data();
       }(),
       LegacyStatus::kBadTree},
      {"implode: cut inside the trees", 6, 0, Bytes(good_implode.begin(), good_implode.begin() + 4),
       LegacyStatus::kTruncated},
      {"implode: cut inside a match", 6, 0, Bytes(good_implode.begin(), good_implode.end() - 2),
       LegacyStatus::kTruncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t piece : {size_t{1}, size_t{1} << 16}) {
      auto d = MakeDecoder(c.method, c.flags, 100000);
      Decoded r = DecodeInPieces(*d, c.data, piece, piece);
      EXPECT_EQ(r.status, c.status);
      EXPECT_LE(d->TotalIn(), c.data.size());
    }
  }
}

}  // namespace
}  // namespace orvix::codecs
