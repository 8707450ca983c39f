// Fuzz target for the LZH-family decoders (-lh1-, -lh4- to -lh7-, -lzs-, -lz5-): any input must
// end in a status, never in a crash, a hang or an access outside the buffers, and a decoder
// that says it ended must have produced exactly the recorded size. An input that is an LHA
// archive has each of its entries decoded by its own method, so replaying the corpus runs the
// real samples; any other input is a raw stream: the first byte picks the method and the read
// size, the next four the recorded size, the rest is the compressed data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "engine/core/random_access.h"
#include "engine/formats/lha/lha_headers.h"
#include "engine/formats/lha/lha_methods.h"

namespace {

using namespace orvix;

constexpr uint64_t kMaxOutput = 1 << 20;  // recorded sizes may claim gigabytes

constexpr lha::LhaMethod kMethods[] = {lha::LhaMethod::kLh1, lha::LhaMethod::kLh4, lha::LhaMethod::kLh5,
                                       lha::LhaMethod::kLh6, lha::LhaMethod::kLh7, lha::LhaMethod::kLzs,
                                       lha::LhaMethod::kLz5};

void Decode(lha::LhaMethod method, const uint8_t* data, size_t size, uint64_t recorded, size_t piece) {
  size_t at = 0;
  auto decoder = lha::MakeLhaDecoder(
      method,
      [&](uint8_t* buf, size_t n) -> int64_t {
        const size_t k = std::min({n, piece, size - at});
        std::memcpy(buf, data + at, k);
        at += k;
        return static_cast<int64_t>(k);
      },
      recorded);
  if (!decoder) return;
  std::vector<uint8_t> out(65536);
  uint64_t produced = 0;
  size_t n;
  while (produced < kMaxOutput && (n = decoder->Read(out.data(), 1 + (produced * 7 + piece) % out.size())) > 0)
    produced += n;
  if (decoder->Status() == codecs::LzhStatus::kEnd && produced != recorded) __builtin_trap();
}

bool DecodeArchive(const uint8_t* data, size_t size) {
  MemorySource source(std::span<const uint8_t>(data, size));
  lha::LhaHeader h;
  int entries = 0;
  for (int64_t pos = lha::FirstHeaderPosition(source, 0);
       entries < 64 && lha::ReadLhaHeader(source, pos, h) == lha::LhaRead::kOk; pos = h.NextPosition(), ++entries) {
    const int64_t start = h.position + h.header_size;
    Decode(lha::MethodOfId(h.method), data + start, static_cast<size_t>(h.data_size),
           static_cast<uint64_t>(h.unpacked_size), 4096);
  }
  return entries > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (DecodeArchive(data, size) || size < 5) return 0;
  const uint32_t recorded = static_cast<uint32_t>(data[1]) | data[2] << 8 | data[3] << 16 | (data[4] & 0x0F) << 24;
  Decode(kMethods[data[0] % 7], data + 5, size - 5, recorded, 1 + data[0] / 7 % 16);
  return 0;
}
