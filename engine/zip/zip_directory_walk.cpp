#include "engine/zip/zip_directory_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/crc.h"
#include "engine/zip/data_descriptor_search.h"

namespace orvix::zip {
namespace {

constexpr std::size_t kWindowSize = 64 * 1024;
constexpr uint16_t kUnicodePathBlockId = 0x7075;

// The entry's sizes from its header's 32-bit fields, with bits 32..47 from the 0x0064 block, or
// the 64-bit values of the ZIP64 block.
void ApplyFullSizes(ZipEntryRecord& e) {
  e.compressed_size = e.header.compressed_size;
  e.uncompressed_size = e.header.uncompressed_size;
  if (e.extras.large.present) {
    e.compressed_size += static_cast<uint64_t>(e.extras.large.compressed_high) << 32;
    e.uncompressed_size += static_cast<uint64_t>(e.extras.large.uncompressed_high) << 32;
  }
  if (e.extras.zip64.compressed_size) e.compressed_size = *e.extras.zip64.compressed_size;
  if (e.extras.zip64.uncompressed_size) e.uncompressed_size = *e.extras.zip64.uncompressed_size;
}

}  // namespace

std::string UnicodePathField(std::span<const uint8_t> extra, std::string_view header_name) {
  std::string path;
  ForEachExtraBlock(extra, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id != kUnicodePathBlockId || data.size() < 5 || data[0] != 1) return true;
    if (Crc32(header_name.data(), header_name.size()) == Le32(data.data() + 1))
      path.assign(reinterpret_cast<const char*>(data.data() + 5), data.size() - 5);
    return false;
  });
  return path;
}

std::string UnicodePathText(std::span<const uint8_t> extra) {
  std::string path;
  ForEachExtraBlock(extra, [&](uint16_t id, std::span<const uint8_t> data) {
    if (id != kUnicodePathBlockId || data.size() < 5 || data[0] != 1) return true;
    path.assign(reinterpret_cast<const char*>(data.data() + 5), data.size() - 5);
    return false;
  });
  return path;
}

ZipDirectoryWalker::ZipDirectoryWalker(const RandomAccessSource& source, int64_t start, bool central,
                                       int64_t sfx_prefix_size, EndRecordKind end_kind,
                                       ScrambleKeys scramble_keys)
    : source_(source),
      size_(source.Size()),
      position_(start),
      central_(central),
      prefix_(sfx_prefix_size),
      end_kind_(end_kind),
      scramble_keys_(scramble_keys),
      window_(kWindowSize) {
  if (!central_ && position_ >= 0) {
    // A spanned archive's first volume may open with the spanning marker.
    std::array<uint8_t, 4> marker{};
    if (ReadExact(position_, marker.data(), marker.size()) && Le32(marker.data()) == kSpanMarkerSig)
      position_ += 4;
  }
}

bool ZipDirectoryWalker::Finish(WalkEnd end) {
  end_ = end;
  return false;
}

bool ZipDirectoryWalker::ReadExact(int64_t pos, void* out, std::size_t size) {
  if (pos < 0 || size > static_cast<std::size_t>(INT64_MAX) || pos > size_ - static_cast<int64_t>(size))
    return false;
  auto* dst = static_cast<uint8_t*>(out);
  if (size > window_.size()) return source_.ReadAt(pos, dst, size) == static_cast<int64_t>(size);
  if (pos < window_pos_ ||
      pos + static_cast<int64_t>(size) > window_pos_ + static_cast<int64_t>(window_len_)) {
    int64_t got = source_.ReadAt(pos, window_.data(), window_.size());
    if (got < static_cast<int64_t>(size)) {
      window_len_ = 0;
      return false;
    }
    window_pos_ = pos;
    window_len_ = static_cast<std::size_t>(got);
  }
  std::memcpy(dst, window_.data() + (pos - window_pos_), size);
  return true;
}

bool ZipDirectoryWalker::ReadString(int64_t pos, std::size_t size, std::string& out) {
  out.resize(size);
  return size == 0 || ReadExact(pos, out.data(), size);
}

bool ZipDirectoryWalker::Next(ZipEntryRecord& entry) {
  if (end_ != WalkEnd::kNone) return false;
  bool ok = central_ ? NextCentral(entry) : NextLocal(entry);
  if (ok) ++entries_read_;
  return ok;
}

bool ZipDirectoryWalker::NextCentral(ZipEntryRecord& e) {
  std::array<uint8_t, kCentralHeaderSize> raw{};
  const int64_t at = position_;
  if (!ReadExact(at, raw.data(), raw.size()))
    return Finish(entries_read_ == 0 ? WalkEnd::kBadFirstHeader : WalkEnd::kComplete);
  uint32_t sig = Le32(raw.data());
  if (!IsCentralSig(sig)) return Finish(entries_read_ == 0 ? WalkEnd::kBadFirstHeader : WalkEnd::kComplete);

  if (IsScrambledSig(sig)) {
    // One keystream runs over the header's bytes after the signature and then the name.
    if (!scramble_keys_) return Finish(WalkEnd::kUnreadable);
    ZipKeys keys(*scramble_keys_);
    DescrambleRecord(keys, std::span(raw).subspan(4));
    e.header = ParseCentralHeader(raw);
    if (!PlausibleHeader(e.header.version_needed, e.header.flags, e.header.method))
      return Finish(WalkEnd::kUnreadable);
    if (!ReadString(at + static_cast<int64_t>(raw.size()), e.header.name_length, e.name))
      return Finish(WalkEnd::kTruncated);
    ScrambleBuffer(keys, reinterpret_cast<uint8_t*>(e.name.data()), e.name.size(), true);
  } else {
    e.header = ParseCentralHeader(raw);
    if (!ReadString(at + static_cast<int64_t>(raw.size()), e.header.name_length, e.name))
      return Finish(WalkEnd::kTruncated);
  }

  const CentralHeader& h = e.header;
  e.from_central = true;
  e.header_position = at;
  int64_t pos = at + static_cast<int64_t>(raw.size()) + h.name_length;
  std::string extra;
  if (!ReadString(pos, h.extra_length, extra)) return Finish(WalkEnd::kTruncated);
  pos += h.extra_length;
  auto extra_bytes = std::span(reinterpret_cast<const uint8_t*>(extra.data()), extra.size());
  e.extras = ParseExtraField(extra_bytes, true, h.uncompressed_size, h.compressed_size, h.local_header_offset,
                             h.disk_start);
  e.unicode_path = UnicodePathField(extra_bytes, e.name);
  e.extra = std::move(extra);

  // The comment: up to 32767 bytes are kept, the walk moves past all of it (the part of it that
  // lies inside the file).
  std::size_t keep = std::min<std::size_t>(h.comment_length, kMaxEntryComment);
  keep = static_cast<std::size_t>(
      std::min<int64_t>(static_cast<int64_t>(keep), std::max<int64_t>(size_ - pos, 0)));
  if (!ReadString(pos, keep, e.comment)) e.comment.clear();
  pos += h.comment_length;

  ApplyFullSizes(e);
  uint64_t local = h.local_header_offset;
  e.disk = h.disk_start;
  if (e.extras.large.present && end_kind_ == EndRecordKind::kExtended)
    local += static_cast<uint64_t>(e.extras.large.offset_high) << 32;
  if (e.extras.zip64.local_header_offset) local = *e.extras.zip64.local_header_offset;
  if (e.extras.zip64.disk_start) e.disk = *e.extras.zip64.disk_start;
  e.local_header_position = static_cast<int64_t>(std::min<uint64_t>(local, INT64_MAX / 2)) + prefix_;

  position_ = pos;
  return true;
}

bool ZipDirectoryWalker::NextLocal(ZipEntryRecord& e) {
  std::array<uint8_t, kLocalHeaderSize> raw{};
  const int64_t at = position_;
  if (!ReadExact(at, raw.data(), raw.size()))
    return Finish(entries_read_ == 0 ? WalkEnd::kBadFirstHeader : WalkEnd::kComplete);
  uint32_t sig = Le32(raw.data());
  if (!IsLocalSig(sig)) return Finish(entries_read_ == 0 ? WalkEnd::kBadFirstHeader : WalkEnd::kComplete);

  LocalHeader lh;
  if (IsScrambledSig(sig)) {
    if (!scramble_keys_) return Finish(WalkEnd::kUnreadable);
    ZipKeys keys(*scramble_keys_);
    DescrambleRecord(keys, std::span(raw).subspan(4));
    lh = ParseLocalHeader(raw);
    if (!PlausibleHeader(lh.version_needed, lh.flags, lh.method)) return Finish(WalkEnd::kUnreadable);
    if (!ReadString(at + static_cast<int64_t>(raw.size()), lh.name_length, e.name))
      return Finish(WalkEnd::kTruncated);
    ScrambleBuffer(keys, reinterpret_cast<uint8_t*>(e.name.data()), e.name.size(), true);
  } else {
    lh = ParseLocalHeader(raw);
    if (!ReadString(at + static_cast<int64_t>(raw.size()), lh.name_length, e.name))
      return Finish(WalkEnd::kTruncated);
  }

  e = ZipEntryRecord{.name = std::move(e.name)};
  e.from_central = false;
  e.header_position = at;
  e.local_header_position = at;
  CentralHeader& h = e.header;
  h.signature = lh.signature;
  h.version_made_by = lh.version_needed;
  h.version_needed = lh.version_needed;
  h.flags = lh.flags;
  h.method = lh.method;
  h.time = lh.time;
  h.date = lh.date;
  h.crc = lh.crc;
  h.compressed_size = lh.compressed_size;
  h.uncompressed_size = lh.uncompressed_size;
  h.name_length = lh.name_length;
  h.extra_length = lh.extra_length;

  int64_t pos = at + static_cast<int64_t>(raw.size()) + lh.name_length;
  std::string extra;
  if (!ReadString(pos, lh.extra_length, extra)) return Finish(WalkEnd::kTruncated);
  pos += lh.extra_length;
  auto extra_bytes = std::span(reinterpret_cast<const uint8_t*>(extra.data()), extra.size());
  e.extras = ParseExtraField(extra_bytes, false, lh.uncompressed_size, lh.compressed_size, 0, 0);
  e.unicode_path = UnicodePathField(extra_bytes, e.name);
  ApplyFullSizes(e);

  // Sizes that follow the data: the data descriptor behind it says how long the data is, and
  // holds the CRC.
  if (lh.flags & kFlagDataDescriptor) {
    const std::optional<FoundDescriptor> d =
        e.compressed_size == 0 ? FindDataDescriptor(source_, pos)
        : e.compressed_size <= static_cast<uint64_t>(size_)
            ? DataDescriptorAt(source_, pos + static_cast<int64_t>(e.compressed_size), e.compressed_size)
            : std::nullopt;
    if (d) {
      h.crc = d->crc;
      e.compressed_size = d->compressed_size;
      e.uncompressed_size = d->uncompressed_size;
      e.sizes_from_descriptor = true;
      position_ = d->end;
      return true;
    }
  }
  // The next header follows the data. A size that runs past the file ends the walk after this
  // entry (the position lands at or beyond the end).
  if (e.compressed_size > static_cast<uint64_t>(size_)) {
    position_ = size_;
  } else {
    position_ = pos + static_cast<int64_t>(e.compressed_size);
  }
  return true;
}

}  // namespace orvix::zip
