#include "engine/core/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

namespace orvix {
namespace {

TEST(Crc, KnownValues) {
  EXPECT_EQ(Crc32("abc", 3), 0x352441C2u);
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32("", 0), 0u);
  EXPECT_EQ(Crc16Update(kCrc16Init, "abc", 3), 0x9738);
  EXPECT_EQ(Crc16Update(kCrc16Init, "123456789", 9), 0xBB3D);
}

uint32_t ZlibCrc(const unsigned char* p, std::size_t len) {
  return static_cast<uint32_t>(crc32_z(0, p, len));
}

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<unsigned char> buf(size);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  return buf;
}

// Every path the processor has, forced one at a time, against zlib: every length through a
// few KiB (so each vector width's lane counts, folds and tails line up every possible way) at
// several alignments, then sparser lengths, then a few MiB in one call.
TEST(Crc, EveryPathAgreesWithZlibAtEveryLengthAndAlignment) {
  const auto buf = RandomBytes((3 << 20) + 64, 7);
  for (auto path : crc_detail::kCrc32Paths) {
    SCOPED_TRACE(crc_detail::Crc32PathName(path));
    if (!crc_detail::Crc32PathSupported(path)) continue;
    auto crc = [&](const unsigned char* p, std::size_t len) {
      return crc_detail::Crc32UpdateOn(path, kCrc32Init, p, len) ^ 0xFFFFFFFFu;
    };
    for (std::size_t offset : {0u, 1u, 7u, 16u, 33u, 63u}) {
      const unsigned char* p = buf.data() + offset;
      for (std::size_t len = 0; len <= 2100; ++len) ASSERT_EQ(crc(p, len), ZlibCrc(p, len)) << offset << " " << len;
      for (std::size_t len = 2101; len <= 9000; len += 37) ASSERT_EQ(crc(p, len), ZlibCrc(p, len)) << offset << " " << len;
    }
    for (std::size_t len : {std::size_t{1} << 20, (std::size_t{3} << 20) + 61})
      EXPECT_EQ(crc(buf.data() + 3, len), ZlibCrc(buf.data() + 3, len)) << len;
  }
  // The dispatching entry point, whichever path it took.
  EXPECT_TRUE(crc_detail::Crc32PathSupported(crc_detail::Crc32ChosenPath()));
  for (std::size_t len : {0u, 9u, 63u, 64u, 1000u, 70000u}) EXPECT_EQ(Crc32(buf.data() + 5, len), ZlibCrc(buf.data() + 5, len));
}

// A register carried across updates of odd sizes, as streams feed it, ends where one call over
// the whole buffer does, on every path.
TEST(Crc, EveryPathCarriesTheRegisterAcrossOddPieces) {
  const auto buf = RandomBytes((2 << 20) + 4093, 11);
  const uint32_t whole = ZlibCrc(buf.data(), buf.size());
  const std::size_t pieces[] = {1, 3, 15, 63, 64, 65, 255, 257, 511, 513, 1023, 4097, 65537, 300001};
  for (auto path : crc_detail::kCrc32Paths) {
    SCOPED_TRACE(crc_detail::Crc32PathName(path));
    if (!crc_detail::Crc32PathSupported(path)) continue;
    uint32_t crc = kCrc32Init;
    std::size_t at = 0;
    for (std::size_t i = 0; at < buf.size(); ++i) {
      std::size_t n = std::min(pieces[i % std::size(pieces)], buf.size() - at);
      crc = crc_detail::Crc32UpdateOn(path, crc, buf.data() + at, n);
      at += n;
    }
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, whole);
  }
  uint32_t crc = kCrc32Init;
  for (std::size_t at = 0, i = 0; at < buf.size(); ++i) {
    std::size_t n = std::min(pieces[(i * 5) % std::size(pieces)], buf.size() - at);
    crc = Crc32Update(crc, buf.data() + at, n);
    at += n;
  }
  EXPECT_EQ(crc ^ 0xFFFFFFFFu, whole);
}

// CRC-16/ARC against a bit-at-a-time reference at every length through a few slices and at
// odd alignments, and carried across pieces.
TEST(Crc, Crc16AgreesWithBitwiseReference) {
  const auto buf = RandomBytes(4200, 3);
  auto reference = [](uint16_t crc, const unsigned char* p, std::size_t len) {
    while (len--) {
      crc ^= *p++;
      for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1);
    }
    return crc;
  };
  for (std::size_t offset : {0u, 1u, 5u}) {
    for (std::size_t len = 0; len <= 300; ++len)
      ASSERT_EQ(Crc16Update(0, buf.data() + offset, len), reference(0, buf.data() + offset, len)) << len;
  }
  uint16_t crc = 0;
  for (std::size_t at = 0, n = 1; at < 4096; at += n, n = n * 3 % 97 + 1)
    crc = Crc16Update(crc, buf.data() + at, std::min(n, 4096 - at));
  EXPECT_EQ(crc, reference(0, buf.data(), 4096));
}

TEST(Crc, AccumulatorChecksAcceptWhatEachKindStores) {
  TCrcAccumulator crc32(TCrcKind::Crc32);
  crc32.Update("ab", 2);
  crc32.Update("c", 1);
  EXPECT_EQ(crc32.Final(), 0x352441C2u);
  EXPECT_TRUE(crc32.Matches(0x352441C2u));                // inverted register, as ZIP stores it
  EXPECT_TRUE(crc32.Matches(0x352441C2u ^ 0xFFFFFFFFu));  // plain register
  EXPECT_FALSE(crc32.Matches(0x352441C3u));

  TCrcAccumulator crc16(TCrcKind::Crc16);
  crc16.Update("abc", 3);
  EXPECT_EQ(crc16.Final(), 0x9738u);
  EXPECT_TRUE(crc16.Matches(0x9738u));
  EXPECT_FALSE(crc16.Matches(0x9738u ^ 0xFFFFFFFFu));
  EXPECT_FALSE(crc16.Matches(0x9738u ^ 0xFFFFu));
  crc16.Reset();
  EXPECT_EQ(crc16.Value(), 0u);
}

}  // namespace
}  // namespace orvix
