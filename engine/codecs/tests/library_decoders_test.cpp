// The library decoders behind the resumable interface: any split of input and output gives the
// same bytes and the end; a stream cut short never ends as if whole; LZMA stops at the recorded
// size without an end marker and takes no more dictionary than the entry needs.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/codecs/library_decoders.h"
#include "engine/codecs/tests/decode_in_pieces.h"

namespace orvix::codecs {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Decoded;
using testing::DecodeInPieces;

std::string Sample() {
  std::string s;
  for (int i = 0; s.size() < 150000; ++i) s += "line " + std::to_string(i * 7919 % 1000) + " of the sample\n";
  return s;
}

Bytes Bzip2(const std::string& plain) {
  Bytes out(plain.size() + plain.size() / 50 + 1024);
  unsigned size = static_cast<unsigned>(out.size());
  EXPECT_EQ(
      BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &size, const_cast<char*>(plain.data()),
                               static_cast<unsigned>(plain.size()), 9, 0, 0),
      BZ_OK);
  out.resize(size);
  return out;
}

Bytes Xz(const std::string& plain) {
  Bytes out(lzma_stream_buffer_bound(plain.size()));
  size_t pos = 0;
  EXPECT_EQ(
      lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(plain.data()),
                              plain.size(), out.data(), &pos, out.size()),
      LZMA_OK);
  out.resize(pos);
  return out;
}

Bytes Zstd(const std::string& plain) {
  Bytes out(ZSTD_compressBound(plain.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 3));
  return out;
}

// The ZIP form: version, properties size, properties, then raw LZMA1, with or without the end
// marker; dict_override replaces the dictionary size the header announces.
Bytes ZipLzma(const std::string& plain, bool end_marker, uint32_t dict_override = 0) {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 6);
  options.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
  lzma_stream s = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_encoder(&s, filters.data()), LZMA_OK);
  const uint32_t d = dict_override ? dict_override : options.dict_size;
  Bytes out = {9,
               20,
               5,
               0,
               static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc),
               static_cast<uint8_t>(d),
               static_cast<uint8_t>(d >> 8),
               static_cast<uint8_t>(d >> 16),
               static_cast<uint8_t>(d >> 24)};
  const size_t header = out.size();
  out.resize(header + plain.size() + plain.size() / 2 + 1024);
  s.next_in = reinterpret_cast<const uint8_t*>(plain.data());
  s.avail_in = plain.size();
  s.next_out = out.data() + header;
  s.avail_out = out.size() - header;
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  return out;
}

struct Case {
  const char* what;
  uint16_t method;
  Bytes data;
  int64_t size;  // recorded plain size handed to the decoder
  uint16_t flags = 0;
};

std::vector<Case> Cases(const std::string& plain) {
  const int64_t size = static_cast<int64_t>(plain.size());
  return {
      {"bzip2", kZipMethodBzip2, Bzip2(plain), size},
      {"xz", kZipMethodXz, Xz(plain), size},
      {"zstd", kZipMethodZstd, Zstd(plain), size},
      {"lzma with end marker, size unknown", kZipMethodLzma, ZipLzma(plain, true), -1, kZipLzmaEosFlag},
      {"lzma with end marker and size", kZipMethodLzma, ZipLzma(plain, true), size, kZipLzmaEosFlag},
      {"lzma without end marker", kZipMethodLzma, ZipLzma(plain, false), size},
      // A header that claims a 4 GiB dictionary: the entry's size bounds what is allocated.
      {"lzma claiming a 4 GiB dictionary", kZipMethodLzma, ZipLzma(plain, false, 0xFFFFFFFF), size},
  };
}

TEST(LibraryDecoders, AnySplitOfInputAndOutputDecodesTheWholeStream) {
  const std::string plain = Sample();
  for (const Case& c : Cases(plain)) {
    SCOPED_TRACE(c.what);
    auto decoder = MakeLibraryDecoder(c.method, c.flags, c.size);
    ASSERT_TRUE(decoder);
    for (auto [in_piece, out_piece] : {std::pair<size_t, size_t>{1 << 20, 1 << 20}, {1, 4096}, {4096, 7}}) {
      decoder->Reset();
      const Decoded d = DecodeInPieces(*decoder, c.data, in_piece, out_piece);
      EXPECT_EQ(d.status, LegacyStatus::kEnd);
      EXPECT_TRUE(d.out == plain) << d.out.size();
      EXPECT_EQ(decoder->TotalOut(), plain.size());
      EXPECT_LE(decoder->TotalIn(), c.data.size());
    }
  }
}

TEST(LibraryDecoders, AStreamCutShortNeverEndsAsWhole) {
  const std::string plain = Sample();
  for (const Case& c : Cases(plain)) {
    SCOPED_TRACE(c.what);
    for (size_t keep : {size_t{0}, size_t{3}, size_t{9}, c.data.size() / 2, c.data.size() - 1}) {
      SCOPED_TRACE(keep);
      const Bytes cut(c.data.begin(), c.data.begin() + static_cast<std::ptrdiff_t>(keep));
      auto decoder = MakeLibraryDecoder(c.method, c.flags, c.size);
      const Decoded d = DecodeInPieces(*decoder, cut, 4096, 65536);
      EXPECT_TRUE(d.status == LegacyStatus::kTruncated || d.status == LegacyStatus::kCorrupt)
          << static_cast<int>(d.status);
    }
  }
}

TEST(LibraryDecoders, DamageInCheckedFormatsIsCorrupt) {
  const std::string plain = Sample();
  for (const Case& c : Cases(plain)) {
    // LZMA carries no check of its own, and Zstandard's frame checksum is optional.
    if (c.method == kZipMethodLzma || c.method == kZipMethodZstd) continue;
    SCOPED_TRACE(c.what);
    Bytes damaged = c.data;
    damaged[damaged.size() / 2] ^= 0x10;
    auto decoder = MakeLibraryDecoder(c.method, c.flags, c.size);
    EXPECT_EQ(DecodeInPieces(*decoder, damaged, 4096, 65536).status, LegacyStatus::kCorrupt);
  }
}

}  // namespace
}  // namespace orvix::codecs
