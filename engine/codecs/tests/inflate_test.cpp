#include "engine/codecs/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/inflate_state.h"
#include "engine/codecs/tests/deflate_bit_writer.h"
#include "engine/codecs/tests/inflate_test_support.h"

namespace orvix::codecs {
namespace {

using testing::DeflateBitWriter;
using Bytes = std::vector<uint8_t>;
using support::ZlibDeflate;

struct Decoded {
  int status = 0;
  Bytes out;
  uint32_t unused_in = 0;  // input bytes left over after the status
};

// Feeds input and takes output in pieces whose sizes come from next_in / next_out.
Decoded Decode(const Bytes& comp, InflateMode mode, int window_bits, const std::function<size_t()>& next_in,
               const std::function<size_t()>& next_out, size_t expect_size = 1 << 20) {
  InflateStream z;
  z.mode = mode;
  Decoded d;
  EXPECT_EQ(InflateInit(&z, window_bits), kInflateOk);
  d.out.resize(expect_size + 64);
  size_t fed = 0, got = 0;
  for (int stalls = 0; stalls < 4;) {
    size_t n_in = std::min(next_in(), comp.size() - fed);
    size_t n_out = std::min(next_out(), d.out.size() - got);
    z.next_in = comp.data() + fed;
    z.avail_in = static_cast<uint32_t>(n_in);
    z.next_out = d.out.data() + got;
    z.avail_out = static_cast<uint32_t>(n_out);
    d.status = Inflate(&z, kInflateNoFlush);
    fed += n_in - z.avail_in;
    got += n_out - z.avail_out;
    d.unused_in = static_cast<uint32_t>(comp.size() - fed);
    if (d.status == kInflateStreamEnd || (d.status < 0 && d.status != kInflateBufError)) break;
    stalls = d.status == kInflateBufError ? stalls + 1 : 0;
  }
  EXPECT_EQ(z.total_out, got);
  EXPECT_EQ(z.total_in, fed);
  d.out.resize(got);
  EXPECT_EQ(InflateEnd(&z), kInflateOk);
  return d;
}

Decoded DecodeWhole(const Bytes& comp, InflateMode mode = InflateMode::Deflate, int window_bits = -15,
                    size_t expect_size = 1 << 20) {
  return Decode(
      comp, mode, window_bits, [] { return size_t{1} << 30; }, [] { return size_t{1} << 30; }, expect_size);
}

// Runs body once with each build of the fast loops the processor can run, then goes back to
// the best one.
void ForEachFastLoopBuild(const std::function<void()>& body) {
  using namespace inflate_detail;  // NOLINT
  for (FastLoopBuild build : kFastLoopBuilds) {
    if (!FastLoopBuildSupported(build)) continue;
    SCOPED_TRACE(build == FastLoopBuild::Plain ? "plain fast loops" : "BMI fast loops");
    UseFastLoopBuild(build);
    body();
  }
  UseFastLoopBuild(FastLoopBuildSupported(FastLoopBuild::Bmi2) ? FastLoopBuild::Bmi2 : FastLoopBuild::Plain);
}

// Piece-size patterns: whole buffers, odd random sizes, one byte at a time.
struct Feeding {
  const char* name;
  size_t in_max, out_max;
};
constexpr Feeding kFeedings[] = {{"whole", 0, 0}, {"odd", 1000, 3000}, {"bytes", 1, 1}};

Decoded DecodeFed(const Bytes& comp, const Feeding& f, InflateMode mode, size_t expect_size, uint32_t seed) {
  if (f.in_max == 0) return DecodeWhole(comp, mode, -15, expect_size);
  std::mt19937 rng(seed);
  auto in = [&] { return f.in_max == 1 ? size_t{1} : 1 + rng() % f.in_max; };
  auto out = [&] { return f.out_max == 1 ? size_t{1} : 1 + rng() % f.out_max; };
  return Decode(comp, mode, -15, in, out, expect_size);
}

// Random bytes, text and runs in turn: stored or literal-only blocks, blocks of short
// matches and blocks of long ones follow each other, so the decoder switches between its
// fast loops within one stream.
Bytes SwitchingSample() {
  std::mt19937 rng(4);
  Bytes out;
  for (uint32_t i = 0; i < 3; ++i) {
    for (int n = 0; n < 40000; ++n) out.push_back(static_cast<uint8_t>(rng()));
    Bytes text = support::TextSample(40000, 10 + i);
    Bytes runs = support::RunsSample(20000, 20 + i);
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), runs.begin(), runs.end());
  }
  return out;
}

TEST(Inflate, RoundTripsZlibAtEveryLevelAndStrategy) {
  ForEachFastLoopBuild([] {
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"empty", {}},
        {"text", support::TextSample(150000, 1)},
        {"binary", support::BinarySample(120000, 2)},
        {"runs", support::RunsSample(90000, 3)},
        {"switching", SwitchingSample()},
    };
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const auto& [name, data] : inputs) {
      for (int level = 0; level <= 9; ++level) {
        for (int strategy : strategies) {
          if (level == 0 && strategy != Z_DEFAULT_STRATEGY) continue;
          Bytes comp = ZlibDeflate(data, level, strategy);
          for (const Feeding& f : kFeedings) {
            // One byte at a time is slow under the sanitizers; a few combinations show it.
            if (f.in_max == 1 && !(level == 6 || level == 0) && strategy != Z_FIXED) continue;
            SCOPED_TRACE(std::string(name) + " level " + std::to_string(level) + " strategy " +
                         std::to_string(strategy) + " " + f.name);
            Decoded d = DecodeFed(comp, f, InflateMode::Deflate, data.size(), level * 7 + strategy);
            ASSERT_EQ(d.status, kInflateStreamEnd);
            ASSERT_TRUE(d.out == data);
            EXPECT_EQ(d.unused_in, 0u);
          }
        }
      }
    }
  });
}

TEST(Inflate, ZlibWrapperChecksAdler32AndReturnsTrailingBytes) {
  Bytes data = support::TextSample(40000, 9);
  Bytes comp = ZlibDeflate(data, 6, Z_DEFAULT_STRATEGY, 15);
  comp.push_back(0xAB);  // a byte after the stream stays unconsumed
  Decoded d = DecodeWhole(comp, InflateMode::Deflate, 15);
  ASSERT_EQ(d.status, kInflateStreamEnd);
  EXPECT_TRUE(d.out == data);
  EXPECT_EQ(d.unused_in, 1u);

  Bytes bad = comp;
  bad[bad.size() - 2] ^= 1;  // last Adler-32 byte
  EXPECT_EQ(DecodeWhole(bad, InflateMode::Deflate, 15).status, kInflateDataError);
  Bytes header = comp;
  header[1] ^= 1;  // FCHECK no longer makes the header a multiple of 31
  EXPECT_EQ(DecodeWhole(header, InflateMode::Deflate, 15).status, kInflateDataError);
}

// A stored block of history followed by a fixed block with the given matches; the expected
// output is computed byte by byte.
struct MatchStream {
  Bytes comp, expected;
};

MatchStream BuildMatches(const std::vector<std::pair<uint32_t, uint32_t>>& matches, size_t history,
                         bool deflate64) {
  MatchStream m;
  DeflateBitWriter w;
  m.expected = support::BinarySample(history, 5);
  for (size_t at = 0; at < history; at += 65535) {
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(65535, history - at));
    w.Stored(m.expected.data() + at, n, false);
  }
  w.FixedHeader(true);
  for (auto [length, dist] : matches) {
    w.FixedMatch(length, dist, deflate64);
    for (uint32_t i = 0; i < length; ++i) m.expected.push_back(m.expected[m.expected.size() - dist]);
  }
  w.FixedLitlen(256);
  m.comp = w.bytes();
  return m;
}

TEST(Inflate, EveryLengthAndDistanceBoundary) {
  ForEachFastLoopBuild([] {
    for (bool deflate64 : {false, true}) {
      std::vector<uint32_t> dists = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17};
      uint32_t max_dist = deflate64 ? 65536 : 32768;
      for (uint32_t base : {5u,    7u,    9u,    13u,    17u,    25u,    33u,    49u,   65u,   97u,
                            129u,  193u,  257u,  385u,   513u,   769u,   1025u,  1537u, 2049u, 3073u,
                            4097u, 6145u, 8193u, 12289u, 16385u, 24577u, 32769u, 49153u}) {
        if (base > max_dist) break;
        dists.push_back(base);
        dists.push_back(base - 1);
      }
      dists.push_back(max_dist);
      std::vector<std::pair<uint32_t, uint32_t>> matches;
      for (uint32_t len = 3; len <= 258; ++len) matches.push_back({len, dists[len % dists.size()]});
      for (uint32_t d : dists) matches.push_back({258, d});
      if (deflate64)
        for (uint32_t len : {259u, 300u, 4096u, 65537u, 65538u}) matches.push_back({len, 65536});
      MatchStream m = BuildMatches(matches, 70000, deflate64);
      InflateMode mode = deflate64 ? InflateMode::Deflate64 : InflateMode::Deflate;
      for (const Feeding& f : kFeedings) {
        SCOPED_TRACE(std::string(deflate64 ? "deflate64 " : "deflate ") + f.name);
        Decoded d = DecodeFed(m.comp, f, mode, m.expected.size(), 11);
        ASSERT_EQ(d.status, kInflateStreamEnd);
        ASSERT_TRUE(d.out == m.expected);
      }
    }
  });
}

TEST(Inflate, LongestDeflate64MatchIsInvalidAsDeflate) {
  MatchStream m = BuildMatches({{65538, 65536}}, 65536, true);
  Decoded d64 = DecodeWhole(m.comp, InflateMode::Deflate64);
  ASSERT_EQ(d64.status, kInflateStreamEnd);
  EXPECT_TRUE(d64.out == m.expected);
  // In Deflate mode code 285 is length 258 with no extra bits; the 16 bits that follow
  // decode as distance code 31, which Deflate does not have.
  EXPECT_EQ(DecodeWhole(m.comp, InflateMode::Deflate).status, kInflateDataError);
}

TEST(Inflate, FixedDistanceCodes30And31FollowTheMode) {
  // The same fixed-code stream decoded in Deflate, Deflate64, then Deflate mode again: the
  // fixed tables must follow each decoding's own mode.
  MatchStream m = BuildMatches({{10, 40000}}, 65536, true);
  for (InflateMode mode : {InflateMode::Deflate, InflateMode::Deflate64, InflateMode::Deflate}) {
    Decoded d = DecodeWhole(m.comp, mode);
    if (mode == InflateMode::Deflate64) {
      ASSERT_EQ(d.status, kInflateStreamEnd);
      EXPECT_TRUE(d.out == m.expected);
    } else {
      EXPECT_EQ(d.status, kInflateDataError);
    }
  }
}

// A complete literal/length code of 286 or 288 symbols, close to the fixed code's lengths:
// without 286 and 287 two 8-bit codes become 7-bit ones to fill the gap.
std::vector<uint8_t> FixedLikeLitlenLens(size_t hlit) {
  std::vector<uint8_t> lens(288);
  for (unsigned s = 0; s < 288; ++s) lens[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  lens.resize(hlit);
  if (hlit == 286) lens[284] = lens[285] = 7;
  return lens;
}

// A random complete prefix code over n symbols with codes of up to 15 bits: leaves of a
// binary tree split at random, half the time the deepest one that may still grow, so that
// long codes share root prefixes in varied mixes (subtables of several widths, codes of
// several lengths within one).
std::vector<uint8_t> RandomCompleteCode(size_t n, std::mt19937& rng) {
  std::vector<uint8_t> depth = {0};
  while (depth.size() < n) {
    size_t i = rng() % depth.size();
    if (rng() % 2 == 0) {
      for (size_t j = 0; j < depth.size(); ++j)
        if (depth[j] < 15 && (depth[i] == 15 || depth[j] > depth[i])) i = j;
    }
    if (depth[i] == 15) continue;
    ++depth[i];
    depth.push_back(depth[i]);
  }
  std::shuffle(depth.begin(), depth.end(), rng);
  return depth;
}

TEST(Inflate, LongCodesDecodeThroughSubtables) {
  ForEachFastLoopBuild([] {
    using W = DeflateBitWriter;
    // Seeds 1-3 give length symbols random codes, so that lengths take little of the code
    // space and the branching fast loop decodes; seeds 4-6 give the shortest codes to the
    // lengths up to 34, which sends the blocks to the branch-free loop.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
      std::mt19937 rng(seed);
      std::vector<uint8_t> litlen = RandomCompleteCode(286, rng);
      if (seed > 3) {
        std::vector<uint8_t> shortest = litlen;
        std::sort(shortest.begin(), shortest.end());
        for (unsigned sym = 257; sym < 273; ++sym) {
          auto it = std::find(litlen.begin(), litlen.end(), shortest[sym - 257]);
          std::swap(*it, litlen[sym]);
        }
      }
      const std::vector<uint8_t> dist = RandomCompleteCode(30, rng);
      const auto litlen_codes = W::CanonicalCodes(litlen);
      const auto dist_codes = W::CanonicalCodes(dist);
      W w;
      w.DynamicHeader(true, litlen, dist);
      Bytes expected;
      for (int i = 0; i < 20000; ++i) {
        unsigned sym = rng() % 286;
        if (sym < 256) {
          w.Code(litlen_codes[sym], litlen[sym]);
          expected.push_back(static_cast<uint8_t>(sym));
          continue;
        }
        unsigned d = rng() % 30;
        uint32_t distance = W::kDistBase[d] + (rng() & ((1u << W::kDistExtra[d]) - 1));
        if (sym == 256 || distance > expected.size()) continue;
        unsigned l = sym - 257;
        uint32_t length = W::kLenBase[l] + (rng() & ((1u << W::kLenExtra[l]) - 1));
        w.Code(litlen_codes[sym], litlen[sym]);
        w.Bits(length - W::kLenBase[l], W::kLenExtra[l]);
        w.Code(dist_codes[d], dist[d]);
        w.Bits(distance - W::kDistBase[d], W::kDistExtra[d]);
        for (uint32_t k = 0; k < length; ++k) expected.push_back(expected[expected.size() - distance]);
      }
      w.Code(litlen_codes[256], litlen[256]);
      for (const Feeding& f : kFeedings) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " " + f.name);
        Decoded d = DecodeFed(w.bytes(), f, InflateMode::Deflate, expected.size(), seed);
        ASSERT_EQ(d.status, kInflateStreamEnd);
        ASSERT_TRUE(d.out == expected);
      }
    }
  });
}

TEST(Inflate, DynamicHeaderLimitsFollowTheMode) {
  // 288 literal/length codes and 31 distance codes: fine for Deflate64 only.
  DeflateBitWriter w;
  std::vector<uint8_t> dist_lens(31, 5);
  dist_lens[0] = 4;  // 30 codes of 5 bits and one of 4: complete
  std::vector<uint8_t> litlen = FixedLikeLitlenLens(288);
  w.DynamicHeader(true, litlen, dist_lens);
  auto codes = DeflateBitWriter::CanonicalCodes(litlen);
  w.Code(codes['A'], litlen['A']);
  w.Code(codes[256], litlen[256]);
  Bytes comp = w.bytes();
  EXPECT_EQ(DecodeWhole(comp, InflateMode::Deflate).status, kInflateDataError);
  Decoded d = DecodeWhole(comp, InflateMode::Deflate64);
  ASSERT_EQ(d.status, kInflateStreamEnd);
  EXPECT_EQ(d.out, Bytes{'A'});
}

// Data errors the decoder must catch, each built symbol by symbol.
TEST(Inflate, RejectsDamagedStreams) {
  const Bytes history(100, 'x');
  struct Case {
    const char* name;
    std::function<void(DeflateBitWriter&)> build;
    InflateMode mode = InflateMode::Deflate;
  };
  std::vector<Case> cases = {
      {"stored length without its complement",
       [&](DeflateBitWriter& w) { w.Stored(history.data(), 100, true, 0x1234); }},
      {"block type 3", [](DeflateBitWriter& w) { w.Bits(1 | (3 << 1), 3); }},
      {"literal/length symbol 286 in a fixed block",
       [](DeflateBitWriter& w) {
         w.FixedHeader(true);
         w.FixedLitlen(286);
         w.FixedDist(0);
       }},
      {"literal/length symbol 287 in Deflate64",
       [](DeflateBitWriter& w) {
         w.FixedHeader(true);
         w.FixedLitlen('a');
         w.FixedLitlen(287);
         w.FixedDist(0);
       },
       InflateMode::Deflate64},
      {"distance before the first byte",
       [](DeflateBitWriter& w) {
         w.FixedHeader(true);
         w.FixedLitlen('a');
         w.FixedLitlen('b');
         w.FixedMatch(3, 3, false);
         w.FixedLitlen(256);
       }},
      {"over-subscribed literal/length code",
       [](DeflateBitWriter& w) {
         std::vector<uint8_t> lens = FixedLikeLitlenLens(286);
         lens[0] = 7;
         w.DynamicHeader(true, lens, {1, 1});
       }},
      {"incomplete literal/length code",
       [](DeflateBitWriter& w) {
         std::vector<uint8_t> lens = FixedLikeLitlenLens(286);
         lens[0] = 9;
         w.DynamicHeader(true, lens, {1, 1});
       }},
      {"no end-of-block code",
       [](DeflateBitWriter& w) {
         std::vector<uint8_t> lens(257, 0);
         lens[0] = 1;
         lens[1] = 1;
         w.DynamicHeader(true, lens, {1, 1});
       }},
      {"distance decoded with an empty distance code",
       [](DeflateBitWriter& w) {
         std::vector<uint8_t> lens = FixedLikeLitlenLens(286);
         w.DynamicHeader(true, lens, {0});
         auto codes = DeflateBitWriter::CanonicalCodes(lens);
         w.Code(codes['a'], lens['a']);
         w.Code(codes[257], lens[257]);  // length 3, then any distance bits
         w.Bits(0, 8);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeflateBitWriter w;
    c.build(w);
    Bytes comp = w.bytes();
    comp.resize(comp.size() + 8, 0);  // a truncated stream must not pass for a damaged one
    for (const Feeding& f : kFeedings) {
      SCOPED_TRACE(f.name);
      EXPECT_EQ(DecodeFed(comp, f, c.mode, 256, 3).status, kInflateDataError);
    }
  }
}

TEST(Inflate, EmptyDistanceCodeIsFineForLiteralOnlyBlocks) {
  DeflateBitWriter w;
  std::vector<uint8_t> lens = FixedLikeLitlenLens(286);
  w.DynamicHeader(true, lens, {0});
  auto codes = DeflateBitWriter::CanonicalCodes(lens);
  for (char ch : std::string("hello"))
    w.Code(codes[static_cast<uint8_t>(ch)], lens[static_cast<uint8_t>(ch)]);
  w.Code(codes[256], lens[256]);
  Decoded d = DecodeWhole(w.bytes());
  ASSERT_EQ(d.status, kInflateStreamEnd);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "hello");
}

TEST(Inflate, ResetNeverExposesThePreviousWindow) {
  InflateStream z;
  ASSERT_EQ(InflateInit(&z, -15), kInflateOk);
  Bytes first = ZlibDeflate(Bytes(1000, 'q'), 6, Z_DEFAULT_STRATEGY);
  Bytes out(2000);
  z.next_in = first.data();
  z.avail_in = static_cast<uint32_t>(first.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  ASSERT_EQ(Inflate(&z, kInflateNoFlush), kInflateStreamEnd);

  // A match at distance 1 as the first symbol of the next stream.
  DeflateBitWriter w;
  w.FixedHeader(true);
  w.FixedMatch(3, 1, false);
  w.FixedLitlen(256);
  ASSERT_EQ(InflateReset(&z), kInflateOk);
  EXPECT_EQ(z.total_out, 0u);
  z.next_in = w.bytes().data();
  z.avail_in = static_cast<uint32_t>(w.bytes().size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateDataError);
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateDataError);  // and stays bad
  EXPECT_EQ(InflateEnd(&z), kInflateOk);
  EXPECT_EQ(InflateEnd(&z), kInflateStreamError);
}

TEST(Inflate, PresetDictionaryIsAskedForThenRefused) {
  Bytes data = support::TextSample(1000, 4);
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
  const char dict[] = "the quick brown fox";
  deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict), sizeof dict - 1);
  Bytes comp(2000);
  zs.next_in = data.data();
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = comp.data();
  zs.avail_out = static_cast<uInt>(comp.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  comp.resize(zs.total_out);
  uLong dict_id = adler32(1, reinterpret_cast<const Bytef*>(dict), sizeof dict - 1);
  deflateEnd(&zs);

  InflateStream z;
  ASSERT_EQ(InflateInit(&z, 15), kInflateOk);
  Bytes out(2000);
  z.next_in = comp.data();
  z.avail_in = static_cast<uint32_t>(comp.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateNeedDict);
  EXPECT_EQ(z.adler, dict_id);
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateStreamError);
  InflateEnd(&z);
}

TEST(Inflate, InitAndProgressStatuses) {
  InflateStream z;
  EXPECT_EQ(InflateInit(&z, -15, sizeof(InflateStream) + 8), kInflateVersionError);
  EXPECT_EQ(InflateInit(&z, -16), kInflateStreamError);
  EXPECT_EQ(InflateInit(&z, -7), kInflateStreamError);
  z.mode = InflateMode::Deflate64;
  ASSERT_EQ(InflateInit(&z, -16 + 1), kInflateOk);  // exponent 16
  InflateEnd(&z);
  EXPECT_EQ(InflateInit(&z, -16), kInflateStreamError);  // 17 is too large even for Deflate64

  // A truncated stream never reports its end: buffer error once the input is used up.
  z.mode = InflateMode::Deflate;
  Bytes comp = ZlibDeflate(support::TextSample(5000, 8), 6, Z_DEFAULT_STRATEGY);
  comp.resize(comp.size() / 2);
  ASSERT_EQ(InflateInit(&z, -15), kInflateOk);
  Bytes out(10000);
  z.next_in = comp.data();
  z.avail_in = static_cast<uint32_t>(comp.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateOk);
  EXPECT_EQ(Inflate(&z, kInflateNoFlush), kInflateBufError);
  // With finish, progress without the end is a buffer error too.
  z.avail_in = 0;
  ASSERT_EQ(InflateReset(&z), kInflateOk);
  z.next_in = comp.data();
  z.avail_in = static_cast<uint32_t>(comp.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uint32_t>(out.size());
  EXPECT_EQ(Inflate(&z, kInflateFinish), kInflateBufError);
  EXPECT_GT(z.total_out, 0u);
  InflateEnd(&z);
}

}  // namespace
}  // namespace orvix::codecs
