// The old archive's side of a ZIP update: reading its directory, and keeping its entries by
// copying their bytes, from each local header up to the next one in file order (or up to the
// central directory), so data descriptors and padding travel with their entry.
#include <algorithm>
#include <cstring>

#include "engine/core/conversions.h"
#include "engine/core/errors.h"
#include "engine/core/header_walk.h"
#include "engine/core/messages.h"
#include "engine/zip/deflate_pool.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_facts.h"
#include "engine/zip/zip_writer.h"
#include "engine/zip/zip_writer_records.h"

namespace orvix::zip {

struct TZip::OldEntry {
  ZipEntryRecord record;
  std::string extra;    // central extra field, raw
  std::string comment;  // full entry comment, raw
  int64_t span = 0;
};

namespace {

// Hosts whose names use "\" and the OEM code page: DOS, OS/2 HPFS, NTFS, VFAT.
bool DosOriginHost(uint8_t host) { return host == 0 || host == 6 || host == 11 || host == 14; }

std::string InternalNameOf(const ZipEntryRecord& r, bool translate_oem) {
  const uint8_t host = r.header.HostSystem();
  if (!r.unicode_path.empty())
    return StoredNameToInternal(r.unicode_path, {TNameCharset::kUtf8, DosOriginHost(host)}, false);
  TNameOrigin origin;
  if (r.Utf8()) {
    origin.charset = TNameCharset::kUtf8;
  } else if (DosOriginHost(host)) {
    origin.charset = TNameCharset::kOem;
  }
  origin.dos_separators = DosOriginHost(host);
  return StoredNameToInternal(r.name, origin, translate_oem);
}

}  // namespace

TZip::TZip(const TFormatTable& formats, TArcType type, std::string default_ext)
    : TCompBase(formats, type, std::move(default_ext)) {
  SetCompressMethod(cmDeflate);
}

TZip::~TZip() = default;

bool TZip::CanUpdate(TArcType detected) const {
  return detected == atZip || detected == atZipExe || detected == atJar || detected == atJarExe;
}

// Reads the whole directory before anything is written, and refuses an archive it cannot
// read completely: keeping only the entries that could be read would lose the others.
int64_t TZip::LocateFirstEntry(const RandomAccessSource& old) {
  old_entries_.clear();
  old_comment_.clear();
  const ZipFacts* facts = Location().FactsAs<ZipFacts>();
  const ZipLocation where = facts ? facts->where : FindEndOfCentral(old);
  if (!where.end_record || !where.state.Contains(htCentral) || !where.state.Contains(htEnding)) RefuseDamagedArchive();
  const EndRecord& end = *where.end_record;
  if (end.this_disk != 0 || end.directory_disk != 0) throw E_RAISE(kMsgInvalidArchiveType);
  if (end.comment_length > 0) {
    old_comment_.resize(end.comment_length);
    if (!ReadExact(old, end.CommentPosition(), old_comment_.data(), old_comment_.size())) old_comment_.clear();
  }
  if (!where.first_central) return std::max<int64_t>(where.archive_start, 0);  // no entries

  const int64_t directory_start = where.result;
  ZipDirectoryWalker walker(old, directory_start, true, where.sfx_prefix_size, end.kind);
  ZipEntryRecord r;
  while (walker.Next(r)) {
    CheckCancel();
    OldEntry e;
    e.record = r;
    const int64_t tail = r.header_position + static_cast<int64_t>(kCentralHeaderSize) + r.header.name_length;
    e.extra.resize(r.header.extra_length);
    e.comment.resize(r.header.comment_length);
    if (!ReadExact(old, tail, e.extra.data(), e.extra.size()) ||
        !ReadExact(old, tail + r.header.extra_length, e.comment.data(), e.comment.size()))
      RefuseDamagedArchive();
    old_entries_.push_back(std::move(e));
  }
  if (walker.End() != WalkEnd::kComplete) RefuseDamagedArchive();
  const uint64_t count = old_entries_.size();
  if (count != end.entries_total && (count & 0xFFFF) != (end.entries_total & 0xFFFF)) RefuseDamagedArchive();

  // Each entry's span ends where the next local header (in file order) begins.
  std::vector<int64_t> starts;
  for (const auto& e : old_entries_) starts.push_back(e.record.local_header_position);
  std::sort(starts.begin(), starts.end());
  for (auto& e : old_entries_) {
    const int64_t pos = e.record.local_header_position;
    auto next = std::upper_bound(starts.begin(), starts.end(), pos);
    const int64_t end_pos = next == starts.end() ? directory_start : *next;
    uint8_t raw[kLocalHeaderSize];
    if (!ReadExact(old, pos, raw, sizeof raw) || !IsLocalSig(Le32(raw))) RefuseDamagedArchive();
    // The local header's own lengths (its name and extra often differ from the central copy).
    const int64_t needed = static_cast<int64_t>(kLocalHeaderSize) + Le16(raw + 26) + Le16(raw + 28) +
                           static_cast<int64_t>(e.record.compressed_size);
    e.span = end_pos - pos;
    if (e.span < needed || pos + e.span > old.Size()) RefuseDamagedArchive();
  }
  return starts.front();
}

void TZip::ReadOldDirectory(const RandomAccessSource&, TWriterList& list, const TEntrySelector* drop_selector) {
  for (auto& e : old_entries_) {
    const ZipEntryRecord& r = e.record;
    TWriterItem item;
    item.from_archive = true;
    item.name = InternalNameOf(r, TranslateOemChar());
    const bool is_dir = !item.name.empty() && item.name.back() == '/';
    while (!item.name.empty() && item.name.back() == '/') item.name.pop_back();
    item.is_directory = is_dir || (r.header.external_attributes & kDosDirectory);
    item.dos_date = r.header.DosDateTime();
    item.attributes = r.header.external_attributes & 0xFF;
    item.size = static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX));
    item.old_position = r.local_header_position;
    item.state = isKeep;
    if (drop_selector && drop_selector->Select(item.name + (is_dir ? "/" : ""))) item.state = isDrop;

    auto data = std::make_unique<TZipItemData>();
    data->central = r.header;
    data->central.signature = kCentralSig;
    data->central.disk_start = 0;
    data->name = r.name;
    data->extra = WithoutSizeBlocks(std::span(reinterpret_cast<const uint8_t*>(e.extra.data()), e.extra.size()));
    data->comment = e.comment;
    data->scrambled = IsScrambledSig(r.header.signature);
    data->compressed_size = r.compressed_size;
    data->uncompressed_size = r.uncompressed_size;
    data->old_local_offset = r.local_header_position;
    data->old_span = e.span;
    item.data = std::move(data);
    list.Add(std::move(item));
  }
  old_entries_.clear();
  old_entries_.shrink_to_fit();
}

void TZip::CopyItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  auto& data = static_cast<TZipItemData&>(*item.data);
  data.local_offset = out.GetPosition();
  CopyKeptBytes(old, data.old_local_offset, data.old_span, out);
}

// The local record again with the new name; the extra field and the data follow unchanged.
void TZip::RenameItem(TWriterItem& item, const RandomAccessSource& old, TStream32& out) {
  auto& data = static_cast<TZipItemData&>(*item.data);
  uint8_t raw[kLocalHeaderSize];
  if (!ReadExact(old, data.old_local_offset, raw, sizeof raw)) throw EReadError(kMsgWriteError);
  const bool scrambled = IsScrambledSig(Le32(raw));
  if (scrambled) {
    ZipKeys keys(kDefaultHeaderScrambleKeys);
    DescrambleRecord(keys, std::span<uint8_t>(raw + 4, kLocalHeaderSize - 4));
  }
  LocalHeader local = ParseLocalHeader(std::span<const uint8_t, kLocalHeaderSize>(raw, kLocalHeaderSize));
  const int64_t old_name_length = local.name_length;

  const TStoredName stored = InternalToStoredName(item.name + (item.is_directory ? "/" : ""), TNameTarget::kUtf8Flag,
                                                  '/', TranslateOemChar());
  if (stored.bytes.size() > 0xFFFF) throw E_RAISE(kMsgInvalidFileName);
  auto set_utf8 = [&](uint16_t flags) {
    return static_cast<uint16_t>(stored.utf8_flag ? flags | kFlagUtf8 : flags & ~kFlagUtf8);
  };
  local.flags = set_utf8(local.flags);
  local.name_length = static_cast<uint16_t>(stored.bytes.size());
  data.central.flags = set_utf8(data.central.flags);
  data.central.name_length = local.name_length;
  data.name = stored.bytes;
  item.state = isRename;

  data.local_offset = out.GetPosition();
  const std::string record = LocalRecord(local, stored.bytes, scrambled);
  out.WriteBuffer(record.data(), static_cast<int64_t>(record.size()));
  const int64_t rest = static_cast<int64_t>(kLocalHeaderSize) + old_name_length;
  CopyKeptBytes(old, data.old_local_offset + rest, data.old_span - rest, out);
}

}  // namespace orvix::zip
