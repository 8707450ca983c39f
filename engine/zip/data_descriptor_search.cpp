#include "engine/zip/data_descriptor_search.h"

#include <algorithm>
#include <vector>

#include "engine/zip/zip_records.h"

namespace orvix::zip {
namespace {

constexpr int64_t kChunk = 64 * 1024;
constexpr int64_t kLongestDescriptor = 24;

// Another record starts at pos, or the file ends there.
bool RecordOrEndAt(const RandomAccessSource& source, int64_t pos) {
  if (pos >= source.Size()) return true;
  uint8_t sig[2] = {};
  return source.ReadAt(pos, sig, 2) == 2 && sig[0] == 'P' && sig[1] == 'K';
}

}  // namespace

std::optional<FoundDescriptor> FindDataDescriptor(const RandomAccessSource& source, int64_t data_start) {
  const int64_t size = source.Size();
  std::vector<uint8_t> buf(static_cast<std::size_t>(kChunk + kLongestDescriptor));
  for (int64_t chunk = data_start; chunk + 16 <= size; chunk += kChunk) {
    const int64_t want = std::min<int64_t>(kChunk + kLongestDescriptor, size - chunk);
    const int64_t got = source.ReadAt(chunk, buf.data(), static_cast<std::size_t>(want));
    if (got < 16) return std::nullopt;
    // Signatures starting in this chunk; the overlap lets the last ones be read whole.
    const int64_t last = std::min<int64_t>(kChunk, got - 16);
    for (int64_t i = 0; i <= last; ++i) {
      const uint8_t* p = buf.data() + i;
      if (p[0] != 'P' || p[1] != 'K' || p[2] != 7 || p[3] != 8) continue;
      const auto distance = static_cast<uint64_t>(chunk + i - data_start);
      if (Le32(p + 8) == distance && distance <= 0xFFFFFFFFu && RecordOrEndAt(source, chunk + i + 16))
        return FoundDescriptor{Le32(p + 4), distance, Le32(p + 12), chunk + i + 16};
      if (i + kLongestDescriptor <= got && Le64(p + 8) == distance && RecordOrEndAt(source, chunk + i + 24))
        return FoundDescriptor{Le32(p + 4), distance, Le64(p + 16), chunk + i + 24};
    }
  }
  return std::nullopt;
}

std::optional<FoundDescriptor> DataDescriptorAt(const RandomAccessSource& source, int64_t pos,
                                                uint64_t compressed_size) {
  uint8_t d[kLongestDescriptor] = {};
  const int64_t got = source.ReadAt(pos, d, sizeof d);
  if (got < 12) return std::nullopt;
  const bool signed_form = got >= 16 && d[0] == 'P' && d[1] == 'K' && d[2] == 7 && d[3] == 8;
  if (signed_form) {
    if (Le32(d + 8) == compressed_size && RecordOrEndAt(source, pos + 16))
      return FoundDescriptor{Le32(d + 4), compressed_size, Le32(d + 12), pos + 16};
    if (got >= 24 && Le64(d + 8) == compressed_size && RecordOrEndAt(source, pos + 24))
      return FoundDescriptor{Le32(d + 4), compressed_size, Le64(d + 16), pos + 24};
    return std::nullopt;
  }
  if (Le32(d + 4) == compressed_size && RecordOrEndAt(source, pos + 12))
    return FoundDescriptor{Le32(d), compressed_size, Le32(d + 8), pos + 12};
  return std::nullopt;
}

}  // namespace orvix::zip
