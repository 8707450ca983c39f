// The central directory and the end records of the new archive; reading the committed archive
// back for the move queue; the swRead listing.
//
// Past 65,534 entries or 4 GiB of offsets the end is
//   ZIP64 end record (56) | ZIP64 locator (20) | end record (22, saturated fields) | comment
// as PKWARE's application note (4.3.14, 4.3.15) lays it out. The extended end record of our
// own is read elsewhere but never written.
#include <algorithm>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_writer.h"
#include "engine/zip/zip_writer_records.h"

namespace orvix::zip {
namespace {

void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v));
  Put16(s, static_cast<uint16_t>(v >> 16));
}
void Put64(std::string& s, uint64_t v) {
  Put32(s, static_cast<uint32_t>(v));
  Put32(s, static_cast<uint32_t>(v >> 32));
}

uint32_t Saturated(uint64_t v) { return v >= kZip64Limit ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// The central record of one item with the ZIP64 block its values need.
std::string CentralBytes(const TZipItemData& d) {
  CentralHeader h = d.central;
  const uint64_t offset = static_cast<uint64_t>(d.local_offset);
  const bool big_u = d.uncompressed_size >= kZip64Limit;
  const bool big_c = d.compressed_size >= kZip64Limit;
  const bool big_o = offset >= kZip64Limit;
  const std::string zip64 =
      Zip64Block(big_u ? &d.uncompressed_size : nullptr, big_c ? &d.compressed_size : nullptr, big_o ? &offset : nullptr);
  h.uncompressed_size = Saturated(d.uncompressed_size);
  h.compressed_size = Saturated(d.compressed_size);
  h.local_header_offset = Saturated(offset);
  if (!zip64.empty()) {
    h.version_needed = std::max(h.version_needed, kVersionZip64);
    if ((h.version_made_by & 0xFF) < kVersionZip64)
      h.version_made_by = static_cast<uint16_t>((h.version_made_by & 0xFF00) | kVersionZip64);
  }
  const std::string extra = zip64 + d.extra;
  const std::string comment = d.comment.substr(0, 0xFFFF);
  h.name_length = static_cast<uint16_t>(d.name.size());
  h.extra_length = static_cast<uint16_t>(std::min<std::size_t>(extra.size(), 0xFFFF));
  h.comment_length = static_cast<uint16_t>(comment.size());
  h.signature = d.scrambled ? kCentralSigScrambled : kCentralSig;
  return CentralRecord(h, d.name, d.scrambled) + extra.substr(0, h.extra_length) + comment;
}

}  // namespace

void TZip::WriteDirectory(TWriterList& list, TStream32& out) {
  const uint64_t directory_offset = static_cast<uint64_t>(out.GetPosition());
  uint64_t count = 0;
  std::string buffer;
  for (auto& item : list.Items()) {
    if (item.state == isDrop || !item.data) continue;
    buffer += CentralBytes(static_cast<const TZipItemData&>(*item.data));
    ++count;
    if (buffer.size() >= (1u << 20)) {
      out.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
      buffer.clear();
    }
  }
  out.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
  const uint64_t directory_end = static_cast<uint64_t>(out.GetPosition());
  const uint64_t directory_size = directory_end - directory_offset;

  const std::string comment = (ArchiveComment() ? *ArchiveComment() : old_comment_).substr(0, 0xFFFF);
  std::string end;
  const bool zip64 = count >= kZip64EntryLimit || directory_offset >= kZip64Limit || directory_size >= kZip64Limit;
  if (zip64) {
    Put32(end, kZip64EndSig);
    Put64(end, kZip64EndRecordSize - 12);
    Put16(end, static_cast<uint16_t>(kHostUnix << 8 | kVersionZip64));
    Put16(end, kVersionZip64);
    Put32(end, 0);
    Put32(end, 0);
    Put64(end, count);
    Put64(end, count);
    Put64(end, directory_size);
    Put64(end, directory_offset);
    Put32(end, kZip64LocatorSig);
    Put32(end, 0);
    Put64(end, directory_end);
    Put32(end, 1);
  }
  const std::size_t plain_start = end.size();
  Put32(end, EncryptHeaders() ? kEndSigScrambled : kEndSig);
  Put16(end, 0);
  Put16(end, 0);
  const uint16_t entries = count >= kZip64EntryLimit ? 0xFFFF : static_cast<uint16_t>(count);
  Put16(end, entries);
  Put16(end, entries);
  Put32(end, Saturated(directory_size));
  Put32(end, Saturated(directory_offset));
  Put16(end, static_cast<uint16_t>(comment.size()));
  if (EncryptHeaders()) {
    ZipKeys keys(kDefaultHeaderScrambleKeys);
    ScrambleBuffer(keys, reinterpret_cast<uint8_t*>(end.data()) + plain_start + 4, kEndRecordSize - 4, false);
  }
  end += comment;
  out.WriteBuffer(end.data(), static_cast<int64_t>(end.size()));
}

std::vector<TWrittenEntry> TZip::ReadBack(const RandomAccessSource& archive) {
  std::vector<TWrittenEntry> entries;
  const ZipLocation where = FindEndOfCentral(archive);
  if (!where.end_record || !where.first_central) return entries;
  ZipDirectoryWalker walker(archive, where.result, true, where.sfx_prefix_size, where.end_record->kind);
  ZipEntryRecord r;
  while (walker.Next(r)) {
    // Entries this writer made have ASCII or UTF-8 names, which are their internal form.
    entries.push_back({r.name, static_cast<int64_t>(r.uncompressed_size), r.header.crc});
  }
  return entries;
}

void TZip::ListArchive(const RandomAccessSource& archive) {
  const ZipLocation where = FindEndOfCentral(archive);
  if (!where.end_record || !where.first_central) return;
  ZipDirectoryWalker walker(archive, where.result, true, where.sfx_prefix_size, where.end_record->kind);
  ZipEntryRecord r;
  int number = 0;
  while (!Cancelled() && walker.Next(r)) {
    if (OnRead) OnRead(*this, walker.Position(), ++number);
  }
}

// Each entry this run compressed, described as the directory reader describes one: the packed
// size without the 12-byte encryption header.
void TZip::ReportWritten(const TWriterList& list) {
  int index = 0;
  for (const TWriterItem& item : list.Items()) {
    ++index;
    if (item.state != isCompress || !item.data || Cancelled()) continue;
    const auto& d = static_cast<const TZipItemData&>(*item.data);
    TEntryInfo& e = WrittenEntryToFill();
    e = TEntryInfo{};
    e.name = item.name + (item.is_directory ? "/" : "");
    e.is_directory = item.is_directory;
    e.date = DosDateTimeToDateTime(d.central.DosDateTime());
    e.encrypted = d.central.flags & kFlagEncrypted;
    e.unpacked_size = static_cast<int64_t>(std::min<uint64_t>(d.uncompressed_size, INT64_MAX));
    e.packed_size = static_cast<int64_t>(std::min<uint64_t>(d.compressed_size, INT64_MAX));
    if (e.encrypted && e.packed_size >= 12) e.packed_size -= 12;
    e.crc = d.central.crc;
    e.method = d.central.method;
    e.flags = d.central.flags;
    e.external_attr = d.central.external_attributes;
    e.internal_attr = d.central.internal_attributes;
    e.version_made_by = d.central.version_made_by;
    e.version_needed = d.central.version_needed;
    e.comment = d.comment;
    e.volume_name = ArchiveFile();
    e.method_name = item.is_directory ? std::string()
                                      : GetMethodName(d.central.method, {.flags = d.central.flags,
                                                                         .external_attributes =
                                                                             d.central.external_attributes});
    e.ratio = Ratio(e.unpacked_size, e.packed_size);
    OnRead(*this, d.local_offset, index);
  }
}

std::unique_ptr<TZipCommon> MakeZipWriter(const TFormatTable& formats) { return std::make_unique<TZip>(formats); }

}  // namespace orvix::zip
