// The directory reader's ZIP step: the central directory when there is one, else the local
// headers, each entry turned into the reader's current-entry properties.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/arc_type_detector.h"
#include "engine/core/conversions.h"
#include "engine/core/file_source.h"
#include "engine/core/mask.h"
#include "engine/core/messages.h"
#include "engine/core/method_names.h"
#include "engine/core/directory_reader.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_directory_walk.h"
#include "platform/file.h"

namespace orvix {
namespace {

constexpr uint32_t kDosDirectory = 0x10;
constexpr uint32_t kDosVolumeLabel = 0x08;
constexpr uint32_t kUnixDirectoryMode = 0040000;
constexpr uint32_t kUnixFileTypeMask = 0170000;
constexpr uint8_t kHostUnix = 3;

// Hosts whose names use "\" and the OEM code page: DOS, OS/2 HPFS, NTFS, VFAT.
bool DosOriginHost(uint8_t host) {
  return host == 0 || host == 6 || host == 11 || host == 14;
}

std::string EntryNameOf(const zip::ZipEntryRecord& r, bool translate_oem) {
  const uint8_t host = r.from_central ? r.header.HostSystem() : 0;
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

bool IsDirectory(const zip::ZipEntryRecord& r, const std::string& name) {
  if (r.header.external_attributes & kDosDirectory) return true;
  if (!name.empty() && name.back() == '/') return true;
  return r.from_central && r.header.HostSystem() == kHostUnix &&
         ((r.header.external_attributes >> 16) & kUnixFileTypeMask) == kUnixDirectoryMode;
}

// "name.z01" for disk 0 of a set whose last disk is n > 0; the last disk keeps the archive's name.
std::string SplitVolumeName(const std::string& archive, uint32_t disk, uint32_t last_disk) {
  if (disk >= last_disk) return archive;
  std::string base = archive;
  std::size_t slash = base.rfind('/');
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.erase(dot);
  char ext[16];
  std::snprintf(ext, sizeof ext, ".z%02u", disk + 1);
  return base + ext;
}

}  // namespace

void TZezAV::ListZip() {
  // A ZIP on a removable disk labelled as a spanned set is read disk by disk.
  if (ArcType() == atZip && !HeaderTypeState().Contains(htCentral) &&
      SpannedDiskType(ArchiveFile(), DetectorServicesInUse()) == atZipDS) {
    SetArcType(atZipDS);
  }

  platform::File file = platform::File::OpenRead(ArchiveFile());
  if (!file.IsOpen()) {
    ReportError(ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  auto source = std::make_unique<FileSource>(file);
  zip::ZipLocation where = zip::FindEndOfCentral(*source, DetectorServicesInUse().scramble_keys);

  const TArcType type = ArcType();
  const bool multi_volume = type == atZipDS || type == atZipMV;
  if (type == atZipDS) {
    // Only the last disk holds the directory; ask for it until it is in the drive.
    while (!where.state.Contains(htEnding)) {
      if (!OnGetZipLastDisk) {
        ReportError(ArchiveFile(), "OnGetZipLastDisk", kMsgRequiredEventNotAssigned);
        return;
      }
      bool cancel = true;
      OnGetZipLastDisk(*this, cancel);
      if (cancel) {
        SetCancel(true);
        return;
      }
      file = platform::File::OpenRead(ArchiveFile());
      if (!file.IsOpen()) {
        ReportError(ArchiveFile(), "", kMsgErrorOpeningFile);
        return;
      }
      source = std::make_unique<FileSource>(file);
      where = zip::FindEndOfCentral(*source, DetectorServicesInUse().scramble_keys);
    }
  }
  SetHeaderTypeState(where.state);

  if (!multi_volume && (!where.state.Contains(htCentral) || !where.state.Contains(htEnding))) {
    // A damaged directory: the application decides whether the local headers are worth walking.
    if (OnCorruptZipHeader) {
      bool cancel = true;
      OnCorruptZipHeader(*this, where.state, cancel);
      if (cancel) return;
    } else {
      ReportError(ArchiveFile(), "OnCorruptZipHeader", kMsgRequiredEventNotAssigned);
    }
  }

  const bool central = where.state.Contains(htCentral);
  int64_t start;
  if (central) {
    start = where.result;
  } else {
    start = where.result > 0 ? where.result : std::max<int64_t>(OffsetStart(), 0);
  }
  SetOffsetStart(start);
  const zip::EndRecordKind end_kind = where.end_record ? where.end_record->kind : zip::EndRecordKind::kPlain;
  const uint32_t last_disk = where.end_record ? where.end_record->this_disk : 0;
  const bool local_verified = where.state.Contains(htLocal);

  TEntrySelector selector(FileSpec(), ExcludeSpec(), RecurseDirs());
  zip::ZipDirectoryWalker walker(*source, start, central, where.sfx_prefix_size, end_kind,
                                 DetectorServicesInUse().scramble_keys);
  zip::ZipEntryRecord r;
  while (!Cancel() && walker.Next(r)) {
    TEntryInfo& e = entry_;
    e.name = EntryNameOf(r, TranslateOemChar());
    e.is_directory = IsDirectory(r, e.name);
    if (OnReadFile) OnReadFile(*this, e.name);
    if (central && !local_verified && !multi_volume) ReportError(ArchiveFile(), e.name, kMsgBadFileHeader);

    const bool selected = central ? selector.Select(e.name) : selector.SelectSimple(e.name);
    if (!selected || (central && e.is_directory && !ShowEmptyDirs())) continue;

    e.date = DosDateTimeToDateTime(r.header.DosDateTime());
    e.encrypted = r.Encrypted();
    e.unpacked_size = static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX));
    e.packed_size = static_cast<int64_t>(std::min<uint64_t>(r.compressed_size, INT64_MAX));
    if (e.encrypted && e.packed_size >= 12) e.packed_size -= 12;
    e.crc = r.header.crc;
    e.method = r.header.method;
    e.flags = r.header.flags;
    e.external_attr = r.header.external_attributes;
    e.internal_attr = r.header.internal_attributes;
    e.version_made_by = r.header.version_made_by;
    e.version_needed = r.header.version_needed;
    e.comment = r.comment;
    MethodNameFacts facts;
    facts.flags = r.header.flags;
    facts.external_attributes = r.header.external_attributes;
    e.method_name = (e.is_directory || (r.header.external_attributes & kDosVolumeLabel))
                        ? std::string()
                        : GetMethodName(e.method, facts);
    e.ratio = Ratio(e.unpacked_size, e.packed_size);
    if (type == atZipDS) {
      char label[32];
      std::snprintf(label, sizeof label, "PKBACK# %03u", r.disk + 1);
      e.volume_name = label;
    } else if (type == atZipMV) {
      e.volume_name = SplitVolumeName(ArchiveFile(), r.disk, last_disk);
    } else {
      e.volume_name = ArchiveFile();
    }
    SetOffsetStart(r.header_position);
    ReportEntry(r.local_header_position);
  }

  switch (walker.End()) {
    case zip::WalkEnd::kBadFirstHeader:
      ReportError(ArchiveFile(), "", kMsgBadFileHeader);
      break;
    case zip::WalkEnd::kUnreadable:
      ReportError(ArchiveFile(), "", kMsgHeaderNotFound);
      break;
    case zip::WalkEnd::kTruncated:
      ReportError(ArchiveFile(), "", kMsgUnexpectedEndOfFile);
      break;
    default:
      break;
  }
}

}  // namespace orvix
