// The LZH-family codecs: our encoder against our decoder over data of every kind, and
// hand-built streams that break the decoder's limits one at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/codecs/lzh_decoder.h"
#include "engine/codecs/lzh_encoder.h"

namespace orvix::codecs {
namespace {

using Bytes = std::vector<uint8_t>;

LzhSource SourceOf(const Bytes& data, std::size_t piece = 65536) {
  auto at = std::make_shared<std::size_t>(0);
  return [&data, at, piece](uint8_t* buf, std::size_t n) -> int64_t {
    const std::size_t k = std::min({n, piece, data.size() - *at});
    std::memcpy(buf, data.data() + *at, k);
    *at += k;
    return static_cast<int64_t>(k);
  };
}

Bytes Encode(const Bytes& plain, LzhEncoderParams params) {
  Bytes out;
  LzhEncoder enc(params, [&](const uint8_t* d, std::size_t n) { out.insert(out.end(), d, d + n); });
  // Odd pieces, so that the encoder's window slides at every offset.
  for (std::size_t at = 0; at < plain.size();) {
    const std::size_t n = std::min<std::size_t>(plain.size() - at, 1 + at % 70001);
    enc.Write(plain.data() + at, n);
    at += n;
  }
  enc.Finish();
  EXPECT_EQ(enc.OutputBytes(), out.size());
  return out;
}

// Decodes in reads of varying size; the status it ended with goes to status.
Bytes Decode(const Bytes& packed, LzhStaticParams params, uint64_t size, LzhStatus& status, std::size_t piece = 65536) {
  LzhStaticDecoder dec(params, SourceOf(packed, piece), size);
  Bytes out;
  uint8_t buf[5000];
  for (std::size_t ask = 1;; ask = ask * 3 % 4999 + 1) {
    const std::size_t n = dec.Read(buf, ask);
    out.insert(out.end(), buf, buf + n);
    if (n == 0) break;
  }
  status = dec.Status();
  return out;
}

Bytes Text(std::size_t size) {
  Bytes b;
  const char* words[] = {"archive ", "header ", "level ", "method ", "-lh5- ", "dictionary ", "\n", "position "};
  uint32_t x = 7;
  while (b.size() < size) {
    x = x * 1103515245 + 12345;
    const char* w = words[(x >> 16) % 8];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(size);
  return b;
}

Bytes Random(std::size_t size) {
  Bytes b(size);
  uint64_t x = 88172645463325252ull;
  for (auto& v : b) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    v = static_cast<uint8_t>(x);
  }
  return b;
}

TEST(LzhCodecs, EncoderOutputDecodesToTheInput) {
  struct Method {
    const char* name;
    LzhEncoderParams enc;
    LzhStaticParams dec;  // -lh6- streams of the 16 KiB encoder decode as any -lh6- (32 KiB)
  } methods[] = {{"lh5", {13, 14, 4}, {13, 4}}, {"lh6", {14, 15, 5}, {15, 5}}};
  Bytes long_run(1 << 20, 'z');
  Bytes mixed = Text(300000);
  const Bytes noise = Random(50000);
  mixed.insert(mixed.begin() + 100000, noise.begin(), noise.end());
  const std::vector<std::pair<const char*, Bytes>> inputs = {
      {"empty", {}},        {"one byte", {'x'}},          {"three bytes", {'a', 'b', 'a'}}, {"text", Text(200000)},
      {"random", Random(70000)}, {"one byte repeated", long_run}, {"text with noise", mixed},
  };
  for (const auto& m : methods) {
    for (const auto& [what, plain] : inputs) {
      SCOPED_TRACE(std::string(m.name) + " " + what);
      const Bytes packed = Encode(plain, m.enc);
      LzhStatus status;
      EXPECT_EQ(Decode(packed, m.dec, plain.size(), status, 1 + plain.size() % 997), plain);
      EXPECT_EQ(status, LzhStatus::kEnd);
      if (std::string(what) == "text") {
        EXPECT_LT(packed.size(), plain.size() / 4);
      }
      if (std::string(what) == "one byte repeated") {
        EXPECT_LT(packed.size(), 2000u);
      }
    }
  }
}

// MSB-first bits, as the streams carry them.
class Bits {
 public:
  Bits& Put(unsigned n, uint32_t v) {
    for (unsigned i = n; i-- > 0;) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((v >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
    return *this;
  }
  const Bytes& Done() const { return bytes_; }

 private:
  Bytes bytes_;
  unsigned used_ = 0;
};

// One lh5 block: "a" (literal code 0) then a match (code 1) of 3 bytes at the position code
// position_symbol, with a length table of two 1-bit codes for its zero runs (symbol 2) and
// lengths of 1 (symbol 3).
Bytes LiteralThenMatch(unsigned position_symbol) {
  Bits b;
  b.Put(16, 2);                                   // codes in the block
  b.Put(5, 4).Put(3, 0).Put(3, 0).Put(3, 1);      // lengths table: 0, 0, 1, then
  b.Put(2, 0).Put(3, 1);                          //   no zeros skipped, 1
  b.Put(9, 257);                                  // literal/length lengths: 257 of them
  b.Put(1, 0).Put(9, 97 - 20).Put(1, 1);          //   97 unused, 'a' 1 bit
  b.Put(1, 0).Put(9, 158 - 20).Put(1, 1);         //   158 unused, code 256 (length 3) 1 bit
  b.Put(4, 0).Put(4, position_symbol);            // positions: one symbol, no bits
  b.Put(1, 0).Put(1, 1);                          // 'a', the match
  return b.Done();
}

TEST(LzhCodecs, DecoderStopsAtEveryBrokenLimit) {
  struct Case {
    const char* what;
    Bytes stream;
    uint64_t size;
    LzhStatus status;
    Bytes out;
  } cases[] = {
      {"a well-formed block", LiteralThenMatch(0), 4, LzhStatus::kEnd, {'a', 'a', 'a', 'a'}},
      {"a match past the recorded size", LiteralThenMatch(0), 3, LzhStatus::kBadData, {'a'}},
      {"a distance before the first byte", LiteralThenMatch(1), 4, LzhStatus::kBadData, {'a'}},
      {"20 lengths for a table of 19", Bits().Put(16, 1).Put(5, 20).Put(16, 0).Done(), 4, LzhStatus::kBadTable, {}},
      {"511 literal lengths", Bits().Put(16, 1).Put(5, 0).Put(5, 3).Put(9, 511).Done(), 4, LzhStatus::kBadTable, {}},
      {"a zero run past 510 symbols",
       Bits().Put(16, 1).Put(5, 0).Put(5, 2).Put(9, 500).Put(9, 511).Done(), 4, LzhStatus::kBadTable, {}},
      {"15 position lengths for 14",
       Bits().Put(16, 1).Put(5, 0).Put(5, 0).Put(9, 0).Put(9, 'a').Put(4, 15).Done(), 4, LzhStatus::kBadTable, {}},
      {"over-full lengths", Bits().Put(16, 1).Put(5, 3).Put(3, 1).Put(3, 1).Put(3, 1).Put(2, 0).Done(), 4,
       LzhStatus::kBadTable, {}},
      {"a length past 16 bits", Bits().Put(16, 1).Put(5, 1).Put(3, 7).Put(10, 0x3FF).Put(3, 0).Done(), 4,
       LzhStatus::kBadTable, {}},
      // After the two codes the next block header is read from the zeros past the end.
      {"data that ends before the size", LiteralThenMatch(0), 100, LzhStatus::kTruncated, {'a', 'a', 'a', 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LzhStatus status;
    EXPECT_EQ(Decode(c.stream, {13, 4}, c.size, status), c.out);
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
}  // namespace orvix::codecs
