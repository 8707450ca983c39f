#include "engine/formats/rar/rar_extractor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/conversions.h"
#include "engine/core/entry_collector.h"
#include "engine/core/errors.h"
#include "engine/core/messages.h"
#include "engine/formats/rar/rar_item_data.h"
#include "engine/formats/rar/rar_library.h"
#include "engine/formats/rar/rar_listing.h"
#include "platform/dos_time.h"

namespace orvix::rar {
namespace {

constexpr uint16_t kHostUnix = 3;
constexpr uint16_t kRar5FlagCrc32 = 0x04;  // the header holds the data's CRC-32
constexpr uint16_t kRar5FlagUnknownSize = 0x08;

std::string WithoutSlash(std::string name) {
  while (!name.empty() && name.back() == '/') name.pop_back();
  return name;
}

// The walk's entry for a libarchive header: the next one of the same name; names the two
// read differently (legacy code pages) pair in order.
const TEntryInfo* Match(const TCollectedWalk& walk, std::size_t& next, const char* library_name) {
  const std::string wanted = WithoutSlash(library_name ? library_name : "");
  for (std::size_t i = next; i < walk.entries.size(); ++i) {
    if (WithoutSlash(walk.entries[i].info.name) == wanted) {
      next = i + 1;
      return &walk.entries[i].info;
    }
  }
  return next < walk.entries.size() ? &walk.entries[next++].info : nullptr;
}

TItemKind KindOf(const TEntryInfo& w, archive_entry* e) {
  if (w.is_directory || archive_entry_filetype(e) == AE_IFDIR) return TItemKind::kDirectory;
  if (archive_entry_hardlink(e)) return TItemKind::kSpecial;
  if (archive_entry_filetype(e) == AE_IFLNK) return TItemKind::kSymlink;
  return TItemKind::kFile;
}

}  // namespace

TUnRar::TUnRar(const TFormatTable& formats) : TUnBase(formats) {}

void TUnRar::ExtractBody() {
  // Our own walk: the entries with the CRC of each one's last part, what is encrypted, and the
  // volume chain, each volume asked for through OnNextVolume.
  const TCollectedWalk walk = CollectEntries(*this, ListRar);
  // Encrypted headers were reported by the walk: nothing can be read without them.
  if (Cancel() || walk.encrypted_headers || walk.entries.empty()) return;

  int64_t total = 0;
  for (const TCollectedEntry& c : walk.entries) {
    const TEntryInfo& w = c.info;
    if (w.is_directory || !Selected(w.name)) continue;
    total = AddToTotal(total, w.unpacked_size);
    NoteEntryDate(platform::UnixToDosDateTime(DateTimeToUnix(w.date)));
  }
  SetRunTotal(total);

  RarLibrary library(walk.volumes, std::max<int64_t>(Location().archive_start, 0));
  if (!library.IsOpen()) RaiseError<E_RAISE>(ArchiveFile(), kMsgBadFileHeader, "0", library.ErrorText());
  std::size_t next = 0;
  while (!Cancel()) {
    archive_entry* e = nullptr;
    const int status = library.NextHeader(e);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      ReportError(ArchiveFile(), library.ErrorText(), kMsgBadFileHeader);
      if (library.Fatal()) break;
      continue;
    }
    const TEntryInfo* w = Match(walk, next, archive_entry_pathname(e));
    if (!w) break;  // past what our walk could read
    TExtractItem item;
    item.name = w->name;
    if (!Selected(item.name)) continue;
    item.kind = KindOf(*w, e);
    const bool rar5 = library.IsRar5();
    item.unpacked_size = rar5 && (w->flags & kRar5FlagUnknownSize) ? -1 : w->unpacked_size;
    item.crc = w->crc;
    item.dos_date_time = platform::UnixToDosDateTime(DateTimeToUnix(w->date));
    if (archive_entry_mtime_is_set(e)) item.unix_mtime = archive_entry_mtime(e);
    if ((w->version_made_by >> 8) == kHostUnix) {
      item.unix_mode = w->external_attr & 07777;
    } else {
      item.dos_attributes = w->external_attr & 0xFF;
    }
    item.encrypted = w->encrypted;
    // libarchive cannot decrypt RAR: encrypted entries are left out before any question.
    if (w->encrypted) item.unsupported = kMsgUnsupportedMethod;
    const char* target = item.kind == TItemKind::kSymlink ? archive_entry_symlink(e) : nullptr;
    if (item.kind == TItemKind::kSymlink) item.unpacked_size = target ? static_cast<int64_t>(std::strlen(target)) : 0;
    const bool has_crc = !rar5 || (w->flags & kRar5FlagCrc32);
    RarItemData data(library, item, has_crc, target ? target : "");
    ExtractItem(item, data);
    if (library.Fatal()) {
      ReportError(ArchiveFile(), library.ErrorText(), kMsgDecompressionError);
      break;
    }
  }
}

std::unique_ptr<TZipCommon> MakeRarExtractor(const TFormatTable& formats) {
  return std::make_unique<TUnRar>(formats);
}

}  // namespace orvix::rar
