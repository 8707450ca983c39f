// Placing an entry's data from its local header.
#include "engine/zip/zip_entry_data.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/core/messages.h"

namespace orvix::zip {

ZipEntryData LocateEntryData(const RandomAccessSource& source, const ZipEntryRecord& entry,
                             const ScrambleKeys& scramble_keys) {
  ZipEntryData data;
  const int64_t file_size = source.Size();
  const int64_t at = entry.local_header_position;
  std::array<uint8_t, kLocalHeaderSize> raw{};
  if (at < 0 || at > file_size - static_cast<int64_t>(raw.size()) ||
      source.ReadAt(at, raw.data(), raw.size()) != static_cast<int64_t>(raw.size())) {
    data.error = kMsgBadFileHeader;
    return data;
  }
  const uint32_t sig = Le32(raw.data());
  if (!IsLocalSig(sig) || (IsScrambledSig(sig) && !scramble_keys)) {
    data.error = kMsgBadFileHeader;
    return data;
  }
  if (IsScrambledSig(sig)) {
    ZipKeys keys(*scramble_keys);
    DescrambleRecord(keys, std::span(raw).subspan(4));
  }
  const LocalHeader local = ParseLocalHeader(raw);
  data.start = at + static_cast<int64_t>(kLocalHeaderSize) + local.name_length + local.extra_length;
  data.size = static_cast<int64_t>(
      std::min<uint64_t>(entry.compressed_size, static_cast<uint64_t>(std::numeric_limits<int64_t>::max())));
  if (data.start > file_size || data.size > file_size - data.start) data.error = kMsgUnexpectedEndOfFile;
  return data;
}

}  // namespace orvix::zip
