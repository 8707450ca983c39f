// Fuzz target for the inflate decoder and the entry stream over it: any input must end in a
// status, never in a crash, a hang or an access outside the buffers. The first byte picks the
// mode, the wrapper and the piece sizes; the rest is the compressed stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/memory_stream32.h"
#include "engine/zip/decompress_stream.h"
#include "engine/codecs/inflate.h"

namespace {

// Output is capped: Deflate64 can expand a few bytes into megabytes.
constexpr size_t kMaxOutput = 8 << 20;

// The same bytes as one ZIP entry's data: method, encryption and a compressed size that may
// end before the data does, read in pieces, then once more from the start.
void DecodeAsEntry(uint8_t control, const uint8_t* comp, size_t comp_size) {
  using namespace orvix;
  using namespace orvix::codecs;
  using namespace orvix::zip;
  const uint16_t methods[] = {kMethodStored, kMethodDeflate, kMethodDeflate64};
  std::optional<ZipKeys> keys;
  if (control & 0x40) {
    keys.emplace();
    keys->InitKeys("fuzz");
  }
  const uint64_t declared = (control & 0x20) ? comp_size / 2 : comp_size;
  TCustomMemoryStream32 archive(comp, static_cast<int64_t>(comp_size));
  TDecompressStream stream(archive, methods[control % 3], declared, keys);
  std::vector<uint8_t> out(1 + (control >> 2) * 97);
  for (int pass = 0; pass < 2; ++pass) {
    size_t produced = 0;
    int64_t n;
    while (produced < kMaxOutput && (n = stream.Read(out.data(), static_cast<int64_t>(out.size()))) > 0)
      produced += static_cast<size_t>(n);
    stream.Seek(0, soFromBeginning);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvix;
  using namespace orvix::codecs;
  using namespace orvix::zip;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  const uint8_t* comp = data + 1;
  const size_t comp_size = size - 1;
  DecodeAsEntry(control, comp, comp_size);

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
