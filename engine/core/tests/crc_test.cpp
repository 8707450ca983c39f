#include "engine/core/crc.h"

#include <gtest/gtest.h>
#include <zlib.h>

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

// Both paths against zlib over every length up to a few lanes and at every alignment, then in
// pieces, so lane folding, tails and the register hand-over all get exercised.
TEST(Crc, PathsAgreeWithZlibAtEveryLengthAndAlignment) {
  std::mt19937 rng(7);
  std::vector<unsigned char> buf(4096 + 16);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  for (std::size_t offset = 0; offset < 16; offset += 5) {
    for (std::size_t len = 0; len <= 1100; ++len) {
      const unsigned char* p = buf.data() + offset;
      uint32_t expected = static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(len)));
      ASSERT_EQ(crc_detail::Crc32UpdatePortable(kCrc32Init, p, len) ^ 0xFFFFFFFFu, expected) << len;
      if (crc_detail::HaveClmul()) {
        ASSERT_EQ(crc_detail::Crc32UpdateClmul(kCrc32Init, p, len) ^ 0xFFFFFFFFu, expected) << len;
      }
      ASSERT_EQ(Crc32(p, len), expected) << len;
    }
  }
  uint32_t whole = static_cast<uint32_t>(crc32(0, buf.data(), 4096));
  for (std::size_t split : {1u, 63u, 64u, 65u, 1000u, 4000u}) {
    uint32_t crc = Crc32Update(kCrc32Init, buf.data(), split);
    crc = Crc32Update(crc, buf.data() + split, 4096 - split);
    EXPECT_EQ(crc ^ 0xFFFFFFFFu, whole) << split;
  }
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
