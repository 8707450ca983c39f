// Fuzz target for the compress (.Z) LZW decoder: any input must end in the data's end or a
// status, never in a crash, a hang or an access outside the table. A .Z file is taken as it is
// (its flags byte picks the width and the block mode); anything else gets them from its first
// byte. The input is handed over in pieces whose size the first byte picks too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/codecs/lzw_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvix::codecs;
  if (size < 1) return 0;
  std::size_t at = 1;
  uint8_t flags = data[0];
  if (size >= 3 && data[0] == 0x1F && data[1] == 0x9D) {
    flags = data[2];
    at = 3;
  }
  const int bits = LzwDecoder::kMinBits + (flags & 0x1F) % (LzwDecoder::kMaxBits - LzwDecoder::kMinBits + 1);
  const std::size_t piece = 1 + (data[0] >> 2) * 37;
  LzwDecoder decoder(bits, (flags & 0x80) != 0, [&](uint8_t* buffer, int64_t count) -> int64_t {
    const std::size_t n = std::min({piece, static_cast<std::size_t>(count), size - at});
    std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<int64_t>(n);
  });
  // Output is capped: a few bytes of codes can expand a long way.
  std::vector<uint8_t> out(4096);
  std::size_t produced = 0;
  int64_t n;
  while (produced < (16u << 20) && (n = decoder.Read(out.data(), static_cast<int64_t>(out.size()))) > 0)
    produced += static_cast<std::size_t>(n);
  return 0;
}
