#include "engine/formats/blakhole/blakhole_headers.h"

#include <cstring>

#include "engine/core/conversions.h"
#include "engine/core/header_walk.h"

namespace orvix::blakhole {
namespace {

constexpr char kSignature[] = "BH\x05\x07";

bool KnownMethod(uint8_t method) {
  return method <= 3 || method == 8;
}

}  // namespace

BhRead ReadBhHeader(const RandomAccessSource& source, int64_t pos, BhHeader& h) {
  h = BhHeader{};
  h.position = pos;
  const int64_t size = source.Size();
  if (pos >= size) return BhRead::kEnd;
  uint8_t b[kHeaderSize];
  if (!ReadExact(source, pos, b, sizeof b) || std::memcmp(b, kSignature, 4) != 0) return BhRead::kBad;
  h.total_size = Le16(b + 4);
  if (h.total_size == 0) return BhRead::kBad;
  h.fixed_size = b[6];
  h.version_made_by = b[7];
  h.version_needed = b[8];
  h.flags = b[9];
  h.method = b[10];
  h.time = Le32(b + 11);
  h.packed = Le32(b + 15);
  h.unpacked = Le32(b + 19);
  h.crc = Le32(b + 23);
  h.attributes = Le16(b + 27);
  const uint16_t name_size = Le16(b + 33);
  h.extra_size = Le16(b + 35);
  h.name.resize(name_size);
  if (!ReadExact(source, pos + static_cast<int64_t>(kHeaderSize), h.name.data(), name_size)) return BhRead::kBad;
  if (h.NextPosition() > size) return BhRead::kBad;
  return BhRead::kOk;
}

std::string BhEntryName(const BhHeader& h, bool translate_oem) {
  return StoredNameToInternal(h.name, {}, translate_oem);
}

std::string BhHeaderBytes(const BhHeader& h, std::string_view extra) {
  uint8_t b[kHeaderSize] = {};
  std::memcpy(b, kSignature, 4);
  PutLe16(b + 4, static_cast<uint16_t>(kHeaderSize + h.name.size() + extra.size()));
  b[6] = kHeaderSize;
  b[7] = h.version_made_by;
  b[8] = h.version_needed;
  b[9] = h.flags;
  b[10] = h.method;
  PutLe32(b + 11, h.time);
  PutLe32(b + 15, h.packed);
  PutLe32(b + 19, h.unpacked);
  PutLe32(b + 23, h.crc);
  PutLe16(b + 27, h.attributes);
  PutLe16(b + 33, static_cast<uint16_t>(h.name.size()));
  PutLe16(b + 35, static_cast<uint16_t>(extra.size()));
  std::string out(reinterpret_cast<const char*>(b), sizeof b);
  out += h.name;
  out += extra;
  return out;
}

bool ValidHeaderAt(const RandomAccessSource& source, int64_t pos) {
  BhHeader h;
  if (ReadBhHeader(source, pos, h) != BhRead::kOk || h.fixed_size != kHeaderSize || h.name.empty() ||
      h.total_size != kHeaderSize + h.name.size() + h.extra_size || !KnownMethod(h.method)) {
    return false;
  }
  const int64_t next = h.NextPosition();
  if (next == source.Size()) return true;
  char b[4];
  return ReadExact(source, next, b, sizeof b) && std::memcmp(b, kSignature, 4) == 0;
}

}  // namespace orvix::blakhole
