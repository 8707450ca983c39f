#include "engine/zip/end_record_search.h"

#include <algorithm>
#include <array>
#include <vector>

namespace orvix::zip {
namespace {

// The end record, its comment (up to 65535 bytes) and room for a ZIP64 locator before it.
constexpr int64_t kSearchWindow = 65535 + kEndRecordSize;
constexpr int64_t kLocalScanBlock = 32768;
constexpr int kLocalScanBlocks = 4;

bool IsEndSig(uint32_t sig) {
  return sig == kEndSig || sig == kEndSigScrambled || sig == kExtEndSig || sig == kExtEndSigScrambled;
}
bool IsExtendedEndSig(uint32_t sig) {
  return sig == kExtEndSig || sig == kExtEndSigScrambled;
}

// Reads the 46-byte central header at pos (descrambled); nullopt when short or not central.
std::optional<CentralHeader> ReadCentralAt(const RandomAccessSource& src, int64_t pos,
                                           const ScrambleKeys& keys, bool* short_read) {
  std::array<uint8_t, kCentralHeaderSize> buf{};
  *short_read = pos < 0 || src.ReadAt(pos, buf.data(), buf.size()) != static_cast<int64_t>(buf.size());
  if (*short_read) return std::nullopt;
  uint32_t sig = Le32(buf.data());
  if (!IsCentralSig(sig)) return std::nullopt;
  if (IsScrambledSig(sig)) {
    if (!keys) return std::nullopt;
    ZipKeys k(*keys);
    DescrambleRecord(k, std::span(buf).subspan(4));
  }
  CentralHeader h = ParseCentralHeader(buf);
  if (IsScrambledSig(sig) && !PlausibleHeader(h.version_needed, h.flags, h.method)) return std::nullopt;
  return h;
}

// Completes a plain end record from the ZIP64 end record its locator points to. Archives with
// over 65535 entries or over 4 GiB saturate the plain fields and carry the real ones there.
void ApplyZip64(const RandomAccessSource& src, EndRecord& end) {
  if (end.kind != EndRecordKind::kPlain || end.position < static_cast<int64_t>(kZip64LocatorSize)) return;
  std::array<uint8_t, kZip64LocatorSize> loc{};
  int64_t loc_pos = end.position - static_cast<int64_t>(kZip64LocatorSize);
  if (src.ReadAt(loc_pos, loc.data(), loc.size()) != static_cast<int64_t>(loc.size())) return;
  if (Le32(loc.data()) != kZip64LocatorSig) return;
  // The recorded offset does not count a prefix; the record normally sits right before the locator.
  std::array<uint8_t, kZip64EndRecordSize> rec{};
  const int64_t candidates[] = {static_cast<int64_t>(std::min<uint64_t>(Le64(loc.data() + 8), INT64_MAX)),
                                loc_pos - static_cast<int64_t>(kZip64EndRecordSize)};
  for (int64_t pos : candidates) {
    if (pos < 0 || pos >= loc_pos) continue;
    if (src.ReadAt(pos, rec.data(), rec.size()) != static_cast<int64_t>(rec.size())) continue;
    if (Le32(rec.data()) != kZip64EndSig) continue;
    end.kind = EndRecordKind::kZip64;
    end.directory_end = pos;
    end.this_disk = Le32(rec.data() + 16);
    end.directory_disk = Le32(rec.data() + 20);
    end.entries_this_disk = Le64(rec.data() + 24);
    end.entries_total = Le64(rec.data() + 32);
    end.directory_size = Le64(rec.data() + 40);
    end.directory_offset = Le64(rec.data() + 48);
    return;
  }
}

struct DirectoryGuess {
  bool found = false;
  bool short_reads = false;
  int64_t position = 0;
  int64_t prefix = 0;
  std::optional<CentralHeader> first;
};

// Where the central directory is: at its recorded offset, or right before the end record when
// bytes were prepended to the archive without its offsets being adjusted.
DirectoryGuess LocateDirectory(const RandomAccessSource& src, const EndRecord& end,
                               const ScrambleKeys& keys) {
  DirectoryGuess g;
  const int64_t size = src.Size();
  const bool offset_fits = end.directory_offset < static_cast<uint64_t>(size);
  const int64_t recorded = offset_fits ? static_cast<int64_t>(end.directory_offset) : -1;
  const int64_t before_end = end.directory_size <= static_cast<uint64_t>(end.directory_end)
                                 ? end.directory_end - static_cast<int64_t>(end.directory_size)
                                 : -1;
  bool short_recorded = true, short_before = true;
  if (auto h = ReadCentralAt(src, recorded, keys, &short_recorded)) {
    g = {true, false, recorded, 0, h};
    return g;
  }
  if (auto h = ReadCentralAt(src, before_end, keys, &short_before)) {
    // After a short first read the prefix cannot be told; the offsets are taken as they are.
    int64_t prefix = short_recorded ? 0 : before_end - recorded;
    g = {true, false, before_end, prefix, h};
    return g;
  }
  g.short_reads = short_recorded && short_before;
  return g;
}

}  // namespace

void DescrambleRecord(ZipKeys& keys, std::span<uint8_t> after_signature) {
  ScrambleBuffer(keys, after_signature.data(), after_signature.size(), true);
}

bool PlausibleHeader(uint16_t version_needed, uint16_t flags, uint16_t method) {
  return (version_needed & 0xFF) <= 63 && method < 100 && (flags & 0xF000) == 0;
}

int64_t ScanForLocalHeader(const RandomAccessSource& src, int64_t start, int64_t max_bytes) {
  const int64_t size = src.Size();
  std::vector<uint8_t> buf(static_cast<std::size_t>(kLocalScanBlock) + 3);
  int64_t pos = std::max<int64_t>(start, 0);
  const int64_t stop = std::min(size, pos + max_bytes);
  while (pos < stop) {
    // Blocks overlap by three bytes so that a signature across a block edge is seen.
    int64_t want = std::min<int64_t>(static_cast<int64_t>(buf.size()), size - pos);
    int64_t got = src.ReadAt(pos, buf.data(), static_cast<std::size_t>(want));
    if (got < 4) return -1;
    int64_t limit = std::min(got - 3, stop - pos);
    for (int64_t i = 0; i < limit; ++i) {
      if (buf[i] == 0x50 && IsLocalSig(Le32(&buf[i]))) return pos + i;
    }
    pos += limit;
  }
  return -1;
}

ZipLocation FindEndOfCentral(const RandomAccessSource& src, const ScrambleKeys& keys) {
  ZipLocation out;
  const int64_t size = src.Size();
  if (size < static_cast<int64_t>(kEndRecordSize)) return out;

  const int64_t window = std::min(size, kSearchWindow);
  std::vector<uint8_t> buf(static_cast<std::size_t>(window));
  const int64_t window_start = size - window;
  if (src.ReadAt(window_start, buf.data(), buf.size()) != window) return out;

  std::optional<EndRecord> first_candidate;
  for (int64_t i = window - static_cast<int64_t>(kEndRecordSize); i >= 0; --i) {
    if (buf[i] != 0x50) continue;
    uint32_t sig = Le32(&buf[i]);
    if (!IsEndSig(sig)) continue;
    const bool extended = IsExtendedEndSig(sig);
    const std::size_t record_size = extended ? kExtEndRecordSize : kEndRecordSize;
    if (i + static_cast<int64_t>(record_size) > window) continue;
    std::array<uint8_t, kExtEndRecordSize> rec{};
    std::copy_n(&buf[i], record_size, rec.begin());
    if (IsScrambledSig(sig)) {
      if (!keys) continue;
      ZipKeys k(*keys);
      DescrambleRecord(k, std::span(rec).first(record_size).subspan(4));
    }
    EndRecord end = ParseEndRecord(std::span(rec).first(record_size), extended);
    end.position = window_start + i;
    end.directory_end = end.position;
    ApplyZip64(src, end);
    if (!first_candidate) first_candidate = end;

    DirectoryGuess dir = LocateDirectory(src, end, keys);
    if (!dir.found && end.entries_total != 0) continue;

    out.end_record = end;
    out.state.Add(htEnding);
    if (!dir.found) {
      // An archive without entries: its (empty) directory ends at the end record.
      out.state.Add(htCentral);
      out.result = end.directory_end;
      out.archive_start = end.directory_end;
      return out;
    }
    out.state.Add(htCentral);
    out.sfx_prefix_size = dir.prefix;
    out.first_central = dir.first;
    out.result = dir.position;

    // The first local header, where the directory says it is.
    uint64_t local = dir.first->local_header_offset;
    if (dir.first->extra_length != 0 && (local == 0xFFFFFFFFu || end.kind == EndRecordKind::kExtended)) {
      std::vector<uint8_t> extra(dir.first->extra_length);
      int64_t extra_pos = dir.position + static_cast<int64_t>(kCentralHeaderSize) + dir.first->name_length;
      if (src.ReadAt(extra_pos, extra.data(), extra.size()) == static_cast<int64_t>(extra.size())) {
        ExtraFields fields =
            ParseExtraField(extra, true, dir.first->uncompressed_size, dir.first->compressed_size,
                            dir.first->local_header_offset, dir.first->disk_start);
        if (fields.zip64.local_header_offset) local = *fields.zip64.local_header_offset;
        if (end.kind == EndRecordKind::kExtended && fields.large.present)
          local += static_cast<uint64_t>(fields.large.offset_high) << 32;
      }
    }
    std::array<uint8_t, kLocalHeaderSize> lh{};
    int64_t local_pos = static_cast<int64_t>(std::min<uint64_t>(local, INT64_MAX / 2)) + out.sfx_prefix_size;
    // The first entry on another volume (a split set's last volume): this volume is archive data
    // from its first byte. An offset outside the file up to the directory is no start: the
    // directory is the first byte known to be the archive's then. (Disk 0xFFFF: the number is in
    // the ZIP64 field.)
    const uint16_t first_disk = dir.first->disk_start;
    if (first_disk != 0xFFFF && first_disk != end.this_disk) {
      out.archive_start = std::max<int64_t>(out.sfx_prefix_size, 0);
    } else {
      out.archive_start = std::clamp<int64_t>(local_pos, 0, dir.position);
    }
    if (local_pos >= 0 && src.ReadAt(local_pos, lh.data(), lh.size()) == static_cast<int64_t>(lh.size()) &&
        IsLocalSig(Le32(lh.data()))) {
      bool readable = !IsScrambledSig(Le32(lh.data())) || keys;
      if (readable && IsScrambledSig(Le32(lh.data()))) {
        ZipKeys k(*keys);
        DescrambleRecord(k, std::span(lh).subspan(4));
      }
      LocalHeader first = ParseLocalHeader(lh);
      if (readable && (!IsScrambledSig(first.signature) ||
                       PlausibleHeader(first.version_needed, first.flags, first.method))) {
        out.state.Add(htLocal);
        out.first_local = ParseLocalHeader(lh);
      }
    }
    return out;
  }

  if (!first_candidate) return out;  // no end record at all
  // An end record whose directory cannot be found: the archive is walked by its local headers.
  out.end_record = first_candidate;
  out.state = THeaderTypeState(htEnding);
  int64_t local = ScanForLocalHeader(src, 0, kLocalScanBlock * kLocalScanBlocks);
  if (local >= 0) {
    out.result = local;
    out.archive_start = local;
    out.state = THeaderTypeState(htLocal);
  } else {
    out.result = -1;
  }
  return out;
}

}  // namespace orvix::zip
