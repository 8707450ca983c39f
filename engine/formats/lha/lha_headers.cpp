#include "engine/formats/lha/lha_headers.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/core/crc.h"
#include "engine/core/header_walk.h"

namespace orvix::lha {
namespace {

constexpr std::size_t kLevel01Fixed = 22;        // up to the name
constexpr std::size_t kLevel2Base = 26;          // up to and with the first extended header's size
constexpr std::size_t kLevel3Base = 32;
constexpr int64_t kLargestLevel1Extended = 1 << 20;  // all extended headers of one level-1 entry
constexpr uint32_t kLargestLevel3Header = 1 << 20;
constexpr uint8_t kOs9 = 'K';

enum ExtendedType : uint8_t {
  kExtCommon = 0x00,  // the CRC-16 of the whole header
  kExtName = 0x01,
  kExtDirectory = 0x02,
  kExtDosAttributes = 0x40,
  kExtLargeSizes = 0x42,  // 64-bit compressed and uncompressed sizes
  kExtUnixMode = 0x50,
};

// The parts of one extended header a listing uses. crc_at: where the header CRC lies within
// the header bytes, when the extended header is the common one.
void TakeExtended(LhaHeader& h, uint8_t type, const uint8_t* data, std::size_t size) {
  switch (type) {
    case kExtName:
      h.name.assign(reinterpret_cast<const char*>(data), size);
      break;
    case kExtDirectory:
      h.directory.assign(reinterpret_cast<const char*>(data), size);
      break;
    case kExtDosAttributes:
      if (size >= 2) h.attributes = data[0];
      break;
    case kExtLargeSizes:
      if (size >= 16) {
        h.data_size = static_cast<int64_t>(std::min<uint64_t>(Le64(data), INT64_MAX / 4));
        h.unpacked_size = static_cast<int64_t>(std::min<uint64_t>(Le64(data + 8), INT64_MAX / 4));
      }
      break;
    case kExtUnixMode:
      if (size >= 2) h.unix_mode = Le16(data);
      break;
    default:
      break;
  }
}

void TakeCommonFields(LhaHeader& h, const uint8_t* b) {
  std::memcpy(h.method, b + 2, 5);
  h.data_size = Le32(b + 7);
  h.unpacked_size = Le32(b + 11);
  h.time = Le32(b + 15);
  h.attributes = b[19];
  h.level = b[20];
}

// Levels 0 and 1.
LhaRead ReadLevel01(const RandomAccessSource& source, LhaHeader& h, const uint8_t* fixed) {
  const std::size_t base_size = std::size_t{fixed[0]} + 2;
  const std::size_t name_size = fixed[21];
  // Level 0 may end right after the name (no CRC); level 1 has the CRC, system id and a size.
  const std::size_t least = kLevel01Fixed + name_size + (h.level == 0 ? 0 : 5);
  if (base_size < least) return LhaRead::kBad;
  uint8_t base[257 + 2];
  if (!ReadExact(source, h.position, base, base_size)) return LhaRead::kBad;
  uint8_t sum = 0;
  for (std::size_t i = 2; i < base_size; ++i) sum = static_cast<uint8_t>(sum + base[i]);
  h.checksum_ok = sum == base[1];
  h.name.assign(reinterpret_cast<const char*>(base + kLevel01Fixed), name_size);
  if (base_size >= kLevel01Fixed + name_size + 2) h.crc = Le16(base + kLevel01Fixed + name_size);
  // Level 0 headers of Unix archivers carry an extended area with the system id after the CRC.
  if (base_size > kLevel01Fixed + name_size + 2) h.os_id = base[kLevel01Fixed + name_size + 2];
  // Unix archivers' level-0 area: system id 'U', Unix time (4), mode (2), user and group ids.
  if (h.level == 0 && h.os_id == 'U' && base_size >= kLevel01Fixed + name_size + 2 + 1 + 4 + 2)
    h.unix_mode = Le16(base + kLevel01Fixed + name_size + 2 + 1 + 4);
  h.header_size = static_cast<int64_t>(base_size);
  if (h.level == 0) return LhaRead::kOk;

  // Level 1: the extended headers follow the base header and count as compressed data.
  std::size_t next = Le16(base + base_size - 2);
  int64_t cursor = h.position + static_cast<int64_t>(base_size);
  int64_t extended = 0;
  std::vector<uint8_t> e;
  while (next != 0) {
    if (next < 3 || extended + static_cast<int64_t>(next) > kLargestLevel1Extended) return LhaRead::kBad;
    e.resize(next);
    if (!ReadExact(source, cursor, e.data(), next)) return LhaRead::kBad;
    TakeExtended(h, e[0], e.data() + 1, next - 3);
    extended += static_cast<int64_t>(next);
    cursor += static_cast<int64_t>(next);
    next = Le16(e.data() + next - 2);
  }
  if (extended > h.data_size) return LhaRead::kBad;
  h.data_size -= extended;
  h.header_size += extended;
  return LhaRead::kOk;
}

// Levels 2 and 3: the whole header is read at once (at most 64 KiB for level 2, 1 MiB for 3).
LhaRead ReadLevel23(const RandomAccessSource& source, LhaHeader& h, const uint8_t* fixed) {
  const bool level3 = h.level == 3;
  const std::size_t base = level3 ? kLevel3Base : kLevel2Base;
  uint8_t start[kLevel3Base];
  if (!ReadExact(source, h.position, start, base)) return LhaRead::kBad;
  uint32_t total = level3 ? Le32(start + 24) : Le16(fixed);
  if (level3 && (Le16(fixed) != 4 || total > kLargestLevel3Header)) return LhaRead::kBad;
  if (total < base) return LhaRead::kBad;
  // The OS-9/68K archiver counts two bytes less than its level-2 headers have.
  const bool short_count = !level3 && start[23] == kOs9;
  std::vector<uint8_t> all(total + (short_count ? 2 : 0));
  if (!ReadExact(source, h.position, all.data(), all.size())) return LhaRead::kBad;
  h.crc = Le16(all.data() + 21);
  h.os_id = all[23];

  const std::size_t size_width = level3 ? 4 : 2;
  std::size_t next = level3 ? Le32(all.data() + 28) : Le16(all.data() + 24);
  std::size_t cursor = base;
  std::size_t crc_at = 0;
  while (next != 0) {
    if (short_count && cursor + next == all.size()) total = static_cast<uint32_t>(all.size());
    if (next < 1 + size_width || next > total - cursor) return LhaRead::kBad;
    const uint8_t* e = all.data() + cursor;
    const std::size_t data_size = next - 1 - size_width;
    if (e[0] == kExtCommon && data_size >= 2) crc_at = cursor + 1;
    TakeExtended(h, e[0], e + 1, data_size);
    cursor += next;
    next = level3 ? Le32(e + next - 4) : Le16(e + next - 2);
  }
  all.resize(total);
  if (crc_at != 0) {
    const uint16_t stored = Le16(all.data() + crc_at);
    all[crc_at] = all[crc_at + 1] = 0;
    h.header_crc_present = true;
    h.header_crc_ok = Crc16Update(kCrc16Init, all.data(), all.size()) == stored;
  }
  h.header_size = total;
  return LhaRead::kOk;
}

}  // namespace

bool IsKnownMethodId(const uint8_t* m) {
  if (m[0] != '-' || m[1] != 'l' || m[4] != '-') return false;
  if (m[2] == 'h') return (m[3] >= '0' && m[3] <= '7') || m[3] == 'd' || m[3] == 'x';
  if (m[2] == 'z') return m[3] == 's' || m[3] == '4' || m[3] == '5';
  return false;
}

int64_t FirstHeaderPosition(const RandomAccessSource& source, int64_t offset) {
  constexpr int64_t kZeroHeaderSize = 128;
  int64_t pos = std::max<int64_t>(offset, 0);
  uint8_t probe[3];
  if (ReadExact(source, pos, probe, 1) && probe[0] == 0 && ReadExact(source, pos + kZeroHeaderSize, probe, 3) &&
      probe[2] == '-') {
    pos += kZeroHeaderSize;
  }
  return pos;
}

LhaRead ReadLhaHeader(const RandomAccessSource& source, int64_t pos, LhaHeader& h) {
  h = LhaHeader{};
  h.position = pos;
  const int64_t file_size = source.Size();
  if (pos >= file_size) return LhaRead::kEnd;
  uint8_t fixed[kLevel01Fixed];
  const int64_t got = pos < 0 ? -1 : source.ReadAt(pos, fixed, sizeof fixed);
  if (got >= 1 && fixed[0] == 0) return LhaRead::kEnd;
  if (got != static_cast<int64_t>(sizeof fixed)) return LhaRead::kBad;
  if (fixed[2] != '-' || fixed[6] != '-') return LhaRead::kBad;
  TakeCommonFields(h, fixed);

  LhaRead r;
  switch (h.level) {
    case 0:
    case 1:
      r = ReadLevel01(source, h, fixed);
      break;
    case 2:
    case 3:
      r = ReadLevel23(source, h, fixed);
      break;
    default:
      return LhaRead::kBad;
  }
  if (r != LhaRead::kOk) return r;
  if (const std::size_t nul = h.name.find('\0'); nul != std::string::npos) {
    h.comment = h.name.substr(nul + 1);
    h.name.resize(nul);
  }
  if (h.data_size > file_size - pos - h.header_size) return LhaRead::kBad;
  return LhaRead::kOk;
}

}  // namespace orvix::lha
