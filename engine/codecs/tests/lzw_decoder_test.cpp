// The compress (.Z) LZW decoder against the compress program: every code width from 10 to 16
// bits (compress 4.2's own -b9 output does not decode, with compress or gzip), data that fills the table and makes compress emit CLEAR codes (text and random
// bytes), and codes no encoder writes.
#include "engine/codecs/lzw_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/shell.h"

namespace orvix::codecs {
namespace {

using orvix::testing::ReadFileBytes;
using orvix::testing::RunShell;
using orvix::testing::TempDir;

// Decodes a whole .Z file (3-byte header, then codes), handing the input over in pieces of
// `piece` bytes so that codes and groups straddle every boundary.
std::vector<uint8_t> DecodeZ(const std::vector<uint8_t>& file, std::size_t piece, LzwStatus& status) {
  std::size_t at = 3;
  LzwDecoder d(file[2] & 0x1F, (file[2] & 0x80) != 0, [&](uint8_t* buf, int64_t count) -> int64_t {
    const std::size_t n = std::min({piece, static_cast<std::size_t>(count), file.size() - at});
    std::memcpy(buf, file.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  });
  std::vector<uint8_t> out;
  uint8_t buf[7000];
  int64_t n;
  while ((n = d.Read(buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  status = d.Status();
  return out;
}

TEST(LzwDecoder, DecodesWhatCompressWritesAtEveryWidth) {
  if (RunShell("command -v compress > /dev/null").status != 0) GTEST_SKIP() << "compress missing";
  TempDir dir;
  // Text of 400 KB fills a 12-bit table many times over (CLEAR codes); 3 MB of random bytes
  // do the same at 16 bits; a short text never leaves 9 bits.
  ASSERT_EQ(RunShell("seq 1 70000 > text && head -c 3000000 /dev/urandom > random && printf 'abababababab' > short",
                     dir.path())
                .status,
            0);
  struct Case {
    const char* file;
    int bits;
  } cases[] = {{"text", 10}, {"text", 11}, {"text", 12}, {"text", 13}, {"text", 14},
               {"text", 15}, {"text", 16}, {"random", 16}, {"random", 12}, {"short", 16}};
  for (const Case& c : cases) {
    const std::string z = std::string(c.file) + std::to_string(c.bits) + ".Z";
    ASSERT_EQ(RunShell("compress -f -c -b" + std::to_string(c.bits) + " " + c.file + " > " + z, dir.path()).status, 0);
    const std::vector<uint8_t> plain = ReadFileBytes(dir / c.file);
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{13}}) {
      LzwStatus status;
      EXPECT_EQ(DecodeZ(ReadFileBytes(dir / z), piece, status), plain) << z << " piece " << piece;
      EXPECT_EQ(status, LzwStatus::kOk) << z;
    }
  }
}

TEST(LzwDecoder, CodesNoEncoderWritesAreRefused) {
  // 9-bit codes, LSB first: 'a' (97), then 300 while the next free slot is 257.
  const uint32_t codes[] = {97, 300};
  std::vector<uint8_t> file = {0x1F, 0x9D, 0x90};
  uint32_t acc = 0;
  int bits = 0;
  for (uint32_t c : codes) {
    acc |= c << bits;
    bits += 9;
    while (bits >= 8) {
      file.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  file.push_back(static_cast<uint8_t>(acc));
  LzwStatus status;
  EXPECT_EQ(DecodeZ(file, 100, status), std::vector<uint8_t>{'a'});
  EXPECT_EQ(status, LzwStatus::kBadCode);
  // A first code that is no byte.
  file = {0x1F, 0x9D, 0x90, 0x01, 0x03};  // 257
  EXPECT_TRUE(DecodeZ(file, 100, status).empty());
  EXPECT_EQ(status, LzwStatus::kBadCode);
}

}  // namespace
}  // namespace orvix::codecs
