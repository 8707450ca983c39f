// Fuzz target for the inflate decoder: any input must end in a status, never in a crash, a
// hang or an access outside the buffers. The first byte picks the mode, the wrapper and the
// piece sizes; the rest is the compressed stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/zip/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvix;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const uint8_t* comp = data + 1;
  const size_t comp_size = size - 1;
  // Output is capped: Deflate64 can expand a few bytes into megabytes.
  constexpr size_t kMaxOutput = 8 << 20;

  InflateStream z;
  z.mode = (control & 1) ? InflateMode::Deflate64 : InflateMode::Deflate;
  if (InflateInit(&z, (control & 2) ? 15 : -15) != kInflateOk) return 0;
  // Piece sizes: whole buffers, or small ones so the careful loop and resumption run.
  const size_t in_piece = (control & 4) ? 1 + (control >> 4) : comp_size;
  const size_t out_piece = (control & 8) ? 1 + (control >> 3) * 7 : 1 << 16;
  std::vector<uint8_t> out(out_piece);
  size_t fed = 0, produced = 0;
  for (int stalls = 0; stalls < 2 && produced < kMaxOutput;) {
    size_t n = std::min(in_piece, comp_size - fed);
    z.next_in = comp + fed;
    z.avail_in = static_cast<uint32_t>(n);
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    int status = Inflate(&z, kInflateNoFlush);
    fed += n - z.avail_in;
    produced += out.size() - z.avail_out;
    if (status != kInflateOk && status != kInflateBufError) break;
    stalls = status == kInflateBufError ? stalls + 1 : 0;
  }
  InflateEnd(&z);
  return 0;
}
