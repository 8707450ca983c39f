#include "engine/zip/zip_extractor.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_aes.h"
#include "engine/zip/zip_crypto.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_entry_names.h"
#include "engine/zip/zip_facts.h"
#include "engine/zip/zip_item_data.h"
#include "engine/zip/zip_span_disks.h"
#include "engine/zip/zip_test_ahead.h"
#include "engine/zip/zip_volume_stream.h"
#include "platform/file.h"

namespace orvix::zip {
namespace {

constexpr uint32_t kUnixTypeMask = 0170000;
constexpr uint32_t kUnixRegular = 0100000;
constexpr uint32_t kUnixDirectory = 0040000;
constexpr uint32_t kUnixSymlink = 0120000;

bool IsAesEntry(const ZipEntryRecord& r) {
  return r.header.method == kMethodAes && r.extras.aes.present && r.extras.aes.KeyBits() != 0;
}

TItemKind KindOf(const ZipEntryRecord& r, const std::string& name, bool jar) {
  if (jar) return !name.empty() && name.back() == '/' ? TItemKind::kDirectory : TItemKind::kFile;
  if (IsDirectory(r, name)) return TItemKind::kDirectory;
  if (r.from_central && r.header.HostSystem() == kHostUnix) {
    const uint32_t type = (r.header.external_attributes >> 16) & kUnixTypeMask;
    if (type == kUnixSymlink) return TItemKind::kSymlink;
    if (type != 0 && type != kUnixRegular && type != kUnixDirectory) return TItemKind::kSpecial;
  }
  return TItemKind::kFile;
}

// What the run needs to know of one entry, from both its headers.
TExtractItem DescribeEntry(const ZipEntryRecord& r, const ZipLocalEntry& local, const std::string& name,
                           bool jar) {
  TExtractItem item;
  item.name = name;
  item.kind = KindOf(r, name, jar);
  const bool descriptor_later = (r.header.flags & kFlagDataDescriptor) && !r.from_central && !r.sizes_from_descriptor;
  item.unpacked_size = descriptor_later ? -1 : static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX));
  // Sizes and CRC written after the data leave zeros in the local header.
  item.crc = local.header.crc;
  if (r.from_central && local.header.crc == 0 && r.compressed_size != 0) item.crc = r.header.crc;
  if (r.sizes_from_descriptor) item.crc = r.header.crc;
  item.dos_date_time = static_cast<uint32_t>(local.header.date) << 16 | local.header.time;
  item.unix_mtime = ExtraModificationTime(local.extra);
  // Some tools (7-Zip's NTFS times) write their exact time only into the central header.
  if (!item.unix_mtime && r.from_central)
    item.unix_mtime = ExtraModificationTime(std::span(reinterpret_cast<const uint8_t*>(r.extra.data()), r.extra.size()));
  item.encrypted = r.header.flags & kFlagEncrypted;
  item.unsupported = UnsupportedZipEntry(r.header.method, r.header.flags, r.extras.aes);
  // AE-2 entries store no CRC; their MAC is the check.
  if (IsAesEntry(r) && r.extras.aes.vendor_version == kAesVersionAe2) item.crc_known = false;
  if (jar) {
    item.dos_attributes = item.kind == TItemKind::kDirectory ? 0x10 : 0x20;
  } else if (r.from_central) {
    item.dos_attributes = r.header.external_attributes & 0xFF;
    const uint32_t mode = r.header.external_attributes >> 16;
    if (r.header.HostSystem() == kHostUnix && (mode & 07777) != 0) item.unix_mode = mode & 07777;
  }
  return item;
}

}  // namespace

TUnZip::TUnZip(const TFormatTable& formats) : TUnBase(formats) {}

void TUnZip::ExtractBody() {
  const TArcType type = ArcType();
  const bool spanned = type == atZipDS;
  std::string directory_path = ArchiveFile();
  int error = 0;
  platform::File directory_file = platform::File::OpenRead(directory_path, &error);
  if (!directory_file.IsOpen()) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile, "0", std::strerror(error));

  const ZipFacts* facts = Location().FactsAs<ZipFacts>();
  ZipLocation where = facts ? facts->where : FindEndOfCentral(FileSource(directory_file));
  if (spanned && !where.state.Contains(htEnding)) {
    // Only the last disk of a spanned set holds the directory.
    const bool found = ZipSpanDisks::AskLastDisk(*this, [&](const std::string& path) {
      platform::File file = platform::File::OpenRead(path);
      if (!file.IsOpen()) return false;
      ZipLocation found_where = FindEndOfCentral(FileSource(file));
      if (!found_where.state.Contains(htEnding)) return false;
      where = found_where;
      directory_path = path;
      directory_file = std::move(file);
      return true;
    });
    if (!found) return;
  }
  platform::File data_file = platform::File::OpenRead(directory_path, &error);
  if (!data_file.IsOpen()) RaiseError<EFOpenError>(directory_path, kMsgErrorOpeningFile, "0", std::strerror(error));
  const FileSource source(directory_file);

  const bool multi_volume = type == atZipMV || spanned;
  const bool jar = type == atJar || type == atJarExe;
  const bool central = where.state.Contains(htCentral);
  if (central && !where.first_central) return;  // the end record alone: nothing to extract

  if (!multi_volume && (!central || !where.state.Contains(htEnding))) {
    if (!OnCorruptZipHeader) {
      ReportError(ArchiveFile(), "OnCorruptZipHeader", kMsgRequiredEventNotAssigned);
    } else {
      bool cancel = true;
      OnCorruptZipHeader(*this, where.state, cancel);
      if (cancel) return;
    }
  }
  int64_t start;
  if (central) {
    start = where.result;
  } else {
    start = where.result > 0 ? where.result : std::max<int64_t>(Location().offset_start, 0);
  }
  const EndRecordKind end_kind = where.end_record ? where.end_record->kind : EndRecordKind::kPlain;
  const uint32_t last_disk = multi_volume && where.end_record ? where.end_record->this_disk : 0;

  // A test of a one-file archive decodes the plain entries ahead on a second thread.
  const bool test_ahead = Output() == eoNone && central && !multi_volume && ZipTestAhead::Useful();
  std::vector<std::optional<ZipAheadJob>> ahead_jobs;

  // First pass: the run's totals and the newest date, without holding the entries (a test on
  // two threads keeps what the second one needs of each).
  {
    int64_t total = 0;
    ZipDirectoryWalker walker(source, start, central, where.sfx_prefix_size, end_kind);
    ZipEntryRecord r;
    while (!Cancel() && walker.Next(r)) {
      const std::string name = EntryNameOf(r, TranslateOemChar());
      if (!Selected(name)) continue;
      const TItemKind kind = KindOf(r, name, jar);
      if (test_ahead) {
        std::optional<ZipAheadJob>& job = ahead_jobs.emplace_back();
        if (kind == TItemKind::kFile && !r.Encrypted() && UnsupportedZipEntry(r.header.method, r.header.flags) == 0)
          job = ZipAheadJob{r.local_header_position,
                            r.compressed_size,
                            static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX)),
                            r.header.method, r.header.flags};
      }
      if (kind == TItemKind::kDirectory) continue;
      total = AddToTotal(total, static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX / 4)));
      NoteEntryDate(r.header.DosDateTime());
    }
    SetRunTotal(total);
  }
  std::optional<ZipTestAhead> ahead;
  if (test_ahead && !Cancel()) ahead.emplace(directory_path, std::move(ahead_jobs));
  std::size_t taken = 0;  // entries the run took so far

  std::optional<ZipSpanDisks> disks;
  if (spanned) disks.emplace(*this, last_disk, directory_file.Size());
  ZipVolumeStream volumes(directory_path, std::move(data_file), last_disk, [&](uint32_t disk) {
    if (disks) return disks->Request(disk);
    std::string name = RequestVolume(SplitVolumeName(ArchiveFile(), disk, last_disk), static_cast<int>(disk + 1));
    if (!name.empty()) SetVolumeNumber(static_cast<int>(disk + 1));
    return name;
  });
  volumes.SetSpanned(spanned);
  // A refused disk or volume ends the run; what was extracted stays.
  auto stop_for_volume = [&](uint32_t disk) {
    if (Cancel()) throw ECancelled();
    if (spanned) throw E_RAISE(kMsgRequiredEventNotAssigned);  // reported where it was found missing
    RaiseError<E_RAISE>(volumes.FailedName(), volumes.FailedCode() ? volumes.FailedCode() : kMsgBadFileHeader,
                        std::to_string(disk + 1));
  };

  auto extract_entry = [&](const ZipEntryRecord& r, const std::string& name) {
    const std::size_t index = taken++;
    const uint32_t disk = multi_volume ? r.disk : 0;
    if (disks) disks->Want(disk, r.local_header_position);
    if (!volumes.Reach(disk)) stop_for_volume(disk);
    const ZipLocalEntry local = ReadLocalEntry(volumes.Source(disk), r.local_header_position);
    const bool is_directory = KindOf(r, name, jar) == TItemKind::kDirectory;
    if (local.error != 0) {
      FailEntry(name, local.error);
      if (!is_directory) SkipEntry(static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX / 4)));
      return;
    }
    if (central && !LocalNameMatches(r, local.name, local.header.flags, local.extra)) {
      FailEntry(name, kMsgInconsistentLocalHeader);
      if (!is_directory) SkipEntry(static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX / 4)));
      return;
    }
    const TExtractItem item = DescribeEntry(r, local, name, jar);
    ZipItemData::Params params;
    params.data_start = volumes.PositionOf(disk, local.data_start);
    params.compressed_size = r.compressed_size;
    params.uncompressed_size = item.unpacked_size;
    params.method = r.header.method;
    params.flags = r.header.flags;
    params.check_byte = ZipCheckByte(local.header.flags, item.crc, item.dos_date_time);
    if (IsAesEntry(r)) {
      params.aes = r.extras.aes;
      params.method = r.extras.aes.method;
    }
    if (std::unique_ptr<TItemData> decoded = ahead ? ahead->Take(index) : nullptr) {
      ExtractItem(item, *decoded);
    } else {
      ZipItemData data(volumes, params, {});
      ExtractItem(item, data);
    }
    // An entry that ran into a refused volume ends the run like a refusal before it.
    if (volumes.FailedCode() != 0) stop_for_volume(static_cast<uint32_t>(VolumeNumber()));
  };

  ZipDirectoryWalker walker(source, start, central, where.sfx_prefix_size, end_kind);
  ZipEntryRecord r;
  if (spanned) {
    // The directory is read whole before the first disk is asked for: the last disk leaves the drive.
    std::vector<std::pair<ZipEntryRecord, std::string>> selected;
    while (!Cancel() && walker.Next(r)) {
      std::string name = EntryNameOf(r, TranslateOemChar());
      if (Selected(name)) selected.emplace_back(std::move(r), std::move(name));
    }
    for (const auto& [record, name] : selected) {
      if (Cancel()) break;
      extract_entry(record, name);
    }
  } else {
    while (!Cancel() && walker.Next(r)) {
      const std::string name = EntryNameOf(r, TranslateOemChar());
      if (Selected(name)) extract_entry(r, name);
    }
  }
  switch (walker.End()) {
    case WalkEnd::kBadFirstHeader:
      ReportError(ArchiveFile(), "", kMsgBadFileHeader);
      break;
    case WalkEnd::kUnreadable:
      ReportError(ArchiveFile(), "", kMsgHeaderNotFound);
      break;
    case WalkEnd::kTruncated:
      ReportError(ArchiveFile(), "", kMsgUnexpectedEndOfFile);
      break;
    default:
      break;
  }
}

std::unique_ptr<TZipCommon> MakeZipExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnZip>(formats);
}

}  // namespace orvix::zip
