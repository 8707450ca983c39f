// Fuzz target for the BZip2, LZMA, XZ and Zstandard decoders and for ZIP AES entries, through
// the entry stream: any input must end in a status, never in a crash, a hang or an access
// outside the buffers. The first byte picks the method, the read size and the recorded size;
// the rest is the compressed stream. An input that is a ZIP archive also has each entry of those
// methods decoded, and each AES entry tried with the password "secret" (the seeds' password)
// and read to its MAC check, so that replaying the corpus and the seeds runs real samples.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/codecs/library_decoders.h"
#include "engine/core/memory_stream32.h"
#include "engine/zip/decompress_stream.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_entry_data.h"
#include "engine/zip/zip_item_data.h"

namespace {

using namespace orvix;

// Output is capped: the recorded size may claim gigabytes, and a small stream may expand.
constexpr int64_t kMaxOutput = 4 << 20;
constexpr uint16_t kMethods[] = {codecs::kZipMethodBzip2, codecs::kZipMethodLzma, codecs::kZipMethodZstd,
                                 codecs::kZipMethodXz};

// Reads to the end or a failure, twice (the second time after Seek(0)); both passes must give
// the same bytes.
void Drain(zip::TDecompressStream& stream, int64_t piece) {
  std::vector<uint8_t> out(static_cast<size_t>(piece));
  int64_t produced[2] = {0, 0};
  uint32_t crc[2] = {0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    int64_t n;
    while (produced[pass] < kMaxOutput && (n = stream.Read(out.data(), piece)) > 0) produced[pass] += n;
    crc[pass] = stream.Crc().Value();
    stream.Seek(0, soFromBeginning);
  }
  if (produced[0] != produced[1] || crc[0] != crc[1]) __builtin_trap();
}

void ReadAesEntry(TStream32& archive, const zip::ZipEntryRecord& e, const zip::ZipEntryData& placed) {
  zip::ZipItemData::Params params;
  params.data_start = placed.start;
  params.compressed_size = static_cast<uint64_t>(placed.size);
  params.uncompressed_size = static_cast<int64_t>(std::min<uint64_t>(e.uncompressed_size, kMaxOutput));
  params.method = e.extras.aes.method;
  params.flags = e.header.flags;
  params.aes = e.extras.aes;
  zip::ZipItemData item(archive, params, {});
  if (!item.TestPassword("secret") || !item.Start()) return;
  std::vector<uint8_t> out(65536);
  int64_t produced = 0, n;
  while (produced < kMaxOutput && (n = item.Read(out.data(), static_cast<int64_t>(out.size()))) > 0)
    produced += n;
}

void DecodeZipEntries(const uint8_t* data, size_t size) {
  MemorySource source({data, size});
  zip::ZipLocation where = zip::FindEndOfCentral(source);
  if (!where.end_record) return;
  zip::ZipDirectoryWalker walker(source, where.result, true, where.sfx_prefix_size, where.end_record->kind);
  zip::ZipEntryRecord e;
  for (int entries = 0; entries < 64 && walker.Next(e); ++entries) {
    const bool aes =
        e.header.method == zip::kMethodAes && e.extras.aes.present && e.extras.aes.KeyBits() != 0;
    if (!aes && (!codecs::IsLibraryMethod(e.header.method) || e.Encrypted())) continue;
    zip::ZipEntryData placed = zip::LocateEntryData(source, e);
    if (placed.error != 0) continue;
    TCustomMemoryStream32 archive(data, static_cast<int64_t>(size));
    if (aes) {
      ReadAesEntry(archive, e, placed);
      continue;
    }
    archive.SetPosition(placed.start);
    const int64_t recorded = static_cast<int64_t>(std::min<uint64_t>(e.uncompressed_size, INT64_MAX));
    zip::TDecompressStream stream(archive, e.header.method, static_cast<uint64_t>(placed.size), std::nullopt,
                                  {}, e.header.flags, recorded);
    Drain(stream, 4093);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  DecodeZipEntries(data, size);

  // Control byte: bits 0-1 the method, bits 2-4 the read size, bits 5-7 the recorded size as a
  // multiple of the stream's size (0: not known).
  const uint8_t control = data[0];
  const uint16_t method = kMethods[control & 3];
  const uint8_t* comp = data + 1;
  const size_t comp_size = size - 1;
  const int64_t multiple = control >> 5;
  const int64_t recorded =
      multiple == 0 ? -1 : std::min<int64_t>(static_cast<int64_t>(comp_size) * multiple * 3, kMaxOutput);
  TCustomMemoryStream32 archive(comp, static_cast<int64_t>(comp_size));
  zip::TDecompressStream stream(archive, method, comp_size, std::nullopt, {}, 0, recorded);
  Drain(stream, 1 + ((control >> 2) & 7) * 1021);
  return 0;
}
