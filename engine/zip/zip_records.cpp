#include "engine/zip/zip_records.h"

#include "engine/core/random_access.h"

namespace orvix::zip {

bool IsLocalSig(uint32_t sig) {
  return sig == kLocalSig || sig == kLocalSigScrambled;
}
bool IsCentralSig(uint32_t sig) {
  return sig == kCentralSig || sig == kCentralSigScrambled;
}
bool IsScrambledSig(uint32_t sig) {
  return sig == kLocalSigScrambled || sig == kCentralSigScrambled || sig == kEndSigScrambled ||
         sig == kExtEndSigScrambled;
}

LocalHeader ParseLocalHeader(std::span<const uint8_t, kLocalHeaderSize> b) {
  const uint8_t* p = b.data();
  LocalHeader h;
  h.signature = Le32(p);
  h.version_needed = Le16(p + 4);
  h.flags = Le16(p + 6);
  h.method = Le16(p + 8);
  h.time = Le16(p + 10);
  h.date = Le16(p + 12);
  h.crc = Le32(p + 14);
  h.compressed_size = Le32(p + 18);
  h.uncompressed_size = Le32(p + 22);
  h.name_length = Le16(p + 26);
  h.extra_length = Le16(p + 28);
  return h;
}

CentralHeader ParseCentralHeader(std::span<const uint8_t, kCentralHeaderSize> b) {
  const uint8_t* p = b.data();
  CentralHeader h;
  h.signature = Le32(p);
  h.version_made_by = Le16(p + 4);
  h.version_needed = Le16(p + 6);
  h.flags = Le16(p + 8);
  h.method = Le16(p + 10);
  h.time = Le16(p + 12);
  h.date = Le16(p + 14);
  h.crc = Le32(p + 16);
  h.compressed_size = Le32(p + 20);
  h.uncompressed_size = Le32(p + 24);
  h.name_length = Le16(p + 28);
  h.extra_length = Le16(p + 30);
  h.comment_length = Le16(p + 32);
  h.disk_start = Le16(p + 34);
  h.internal_attributes = Le16(p + 36);
  h.external_attributes = Le32(p + 38);
  h.local_header_offset = Le32(p + 42);
  return h;
}

EndRecord ParseEndRecord(std::span<const uint8_t> b, bool extended) {
  const uint8_t* p = b.data();
  EndRecord r;
  r.kind = extended ? EndRecordKind::kExtended : EndRecordKind::kPlain;
  r.scrambled = IsScrambledSig(Le32(p));
  r.this_disk = Le16(p + 4);
  r.directory_disk = Le16(p + 6);
  r.entries_this_disk = Le16(p + 8);
  r.entries_total = Le16(p + 10);
  r.directory_size = Le32(p + 12);
  if (extended) {
    r.directory_offset = Le64(p + 16);
    r.comment_length = Le16(p + 24);
  } else {
    r.directory_offset = Le32(p + 16);
    r.comment_length = Le16(p + 20);
  }
  return r;
}

void WriteLocalHeader(const LocalHeader& h, std::span<uint8_t, kLocalHeaderSize> out) {
  uint8_t* p = out.data();
  PutLe32(p, h.signature);
  PutLe16(p + 4, h.version_needed);
  PutLe16(p + 6, h.flags);
  PutLe16(p + 8, h.method);
  PutLe16(p + 10, h.time);
  PutLe16(p + 12, h.date);
  PutLe32(p + 14, h.crc);
  PutLe32(p + 18, h.compressed_size);
  PutLe32(p + 22, h.uncompressed_size);
  PutLe16(p + 26, h.name_length);
  PutLe16(p + 28, h.extra_length);
}

void WriteCentralHeader(const CentralHeader& h, std::span<uint8_t, kCentralHeaderSize> out) {
  uint8_t* p = out.data();
  PutLe32(p, h.signature);
  PutLe16(p + 4, h.version_made_by);
  PutLe16(p + 6, h.version_needed);
  PutLe16(p + 8, h.flags);
  PutLe16(p + 10, h.method);
  PutLe16(p + 12, h.time);
  PutLe16(p + 14, h.date);
  PutLe32(p + 16, h.crc);
  PutLe32(p + 20, h.compressed_size);
  PutLe32(p + 24, h.uncompressed_size);
  PutLe16(p + 28, h.name_length);
  PutLe16(p + 30, h.extra_length);
  PutLe16(p + 32, h.comment_length);
  PutLe16(p + 34, h.disk_start);
  PutLe16(p + 36, h.internal_attributes);
  PutLe32(p + 38, h.external_attributes);
  PutLe32(p + 42, h.local_header_offset);
}

void ForEachExtraBlock(std::span<const uint8_t> extra,
                       const std::function<bool(uint16_t id, std::span<const uint8_t> data)>& fn) {
  std::size_t pos = 0;
  while (extra.size() - pos >= 4) {
    uint16_t id = Le16(extra.data() + pos);
    uint16_t size = Le16(extra.data() + pos + 2);
    pos += 4;
    if (size > extra.size() - pos) return;
    if (!fn(id, extra.subspan(pos, size))) return;
    pos += size;
  }
}

ExtraFields ParseExtraField(std::span<const uint8_t> extra, bool central, uint32_t uncompressed32,
                            uint32_t compressed32, uint32_t offset32, uint16_t disk16) {
  ExtraFields out;
  ForEachExtraBlock(extra, [&](uint16_t id, std::span<const uint8_t> block) {
    const uint8_t* data = block.data();
    const std::size_t size = block.size();
    if (id == kLargeSizeBlockId && !out.large.present) {
      if (size >= (central ? 6u : 4u)) {
        out.large.present = true;
        out.large.compressed_high = Le16(data);
        out.large.uncompressed_high = Le16(data + 2);
        if (central) out.large.offset_high = Le16(data + 4);
      }
    } else if (id == kZip64BlockId) {
      // Fields appear only for saturated header values, always in this order.
      std::size_t at = 0;
      auto take64 = [&](std::optional<uint64_t>& field) {
        if (at + 8 > size) return;
        field = Le64(data + at);
        at += 8;
      };
      if (uncompressed32 == 0xFFFFFFFFu) take64(out.zip64.uncompressed_size);
      if (compressed32 == 0xFFFFFFFFu) take64(out.zip64.compressed_size);
      if (central && offset32 == 0xFFFFFFFFu) take64(out.zip64.local_header_offset);
      if (central && disk16 == 0xFFFF && at + 4 <= size) out.zip64.disk_start = Le32(data + at);
    } else if (id == kAesBlockId && size >= 7 && data[2] == 'A' && data[3] == 'E') {
      out.aes.present = true;
      out.aes.vendor_version = Le16(data);
      out.aes.strength = data[4];
      out.aes.method = Le16(data + 5);
    }
    return true;
  });
  return out;
}

}  // namespace orvix::zip
