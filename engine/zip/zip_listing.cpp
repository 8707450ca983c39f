#include "engine/zip/zip_listing.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/entry_info.h"
#include "engine/core/file_source.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/zip/end_record_search.h"
#include "engine/zip/zip_detection.h"
#include "engine/zip/zip_directory_walk.h"
#include "engine/zip/zip_entry_names.h"
#include "engine/zip/zip_facts.h"
#include "engine/zip/zip_method_names.h"
#include "engine/zip/zip_volume_stream.h"
#include "platform/file.h"

namespace orvix::zip {
namespace {

constexpr uint32_t kDosVolumeLabel = 0x08;

// Where the walk starts: what detection found, unless it kept nothing (a stub probe matched).
ZipLocation WhereDetected(TListRun& run, const RandomAccessSource& source) {
  if (const ZipFacts* facts = run.Location().FactsAs<ZipFacts>()) return facts->where;
  return FindEndOfCentral(source);
}

// Sizes no real entry has: more than kLargestEntrySize bytes, or (in an archive of one file)
// packed data that, starting at the entry's local header, runs past the end of the file.
bool ImpossibleSizes(const ZipEntryRecord& r, int64_t file_size, bool multi_volume) {
  constexpr auto kLargest = static_cast<uint64_t>(kLargestEntrySize);
  if (r.uncompressed_size > kLargest || r.compressed_size > kLargest) return true;
  if (multi_volume || r.local_header_position < 0 || r.local_header_position > file_size) return false;
  return r.compressed_size > static_cast<uint64_t>(file_size - r.local_header_position);
}

// A warning that may hold for many entries, reported once when the walk is over: with the
// entry's name when it is alone, else with how many there were.
class EntryWarning {
 public:
  explicit EntryWarning(int code) : code_(code) {}
  void Add(const std::string& entry) {
    if (count_++ == 0) first_ = entry;
  }
  void Report(TListRun& run) const {
    if (count_ == 0) return;
    run.Error(run.ArchiveFile(), count_ == 1 ? first_ : std::to_string(count_) + " entries", code_);
  }

 private:
  int code_;
  int64_t count_ = 0;
  std::string first_;
};

// Packed size as the lists show it: without what encryption adds in front of and behind the data.
int64_t PackedSizeShown(const ZipEntryRecord& r) {
  int64_t packed = static_cast<int64_t>(std::min<uint64_t>(r.compressed_size, INT64_MAX));
  if (!r.Encrypted()) return packed;
  const int overhead = r.header.method == kMethodAes && r.extras.aes.present ? r.extras.aes.Overhead() : 12;
  return packed >= overhead ? packed - overhead : packed;
}

}  // namespace

void ListZip(TListRun& run) {
  // A ZIP on a removable disk labelled as a spanned set is read disk by disk.
  if (run.ArcType() == atZip && !run.Location().header_state.Contains(htCentral) &&
      SpannedDiskType(run.ArchiveFile(), run.Services()) == atZipDS) {
    run.SetArcType(atZipDS);
  }

  platform::File file = platform::File::OpenRead(run.ArchiveFile());
  if (!file.IsOpen()) {
    run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  auto source = std::make_unique<FileSource>(file);
  ZipLocation where = WhereDetected(run, *source);

  const TArcType type = run.ArcType();
  const bool multi_volume = type == atZipDS || type == atZipMV;
  if (type == atZipDS) {
    // Only the last disk holds the directory; ask for it until it is in the drive.
    while (!where.state.Contains(htEnding)) {
      if (!run.AskLastDisk()) return;
      file = platform::File::OpenRead(run.ArchiveFile());
      if (!file.IsOpen()) {
        run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
        return;
      }
      source = std::make_unique<FileSource>(file);
      where = FindEndOfCentral(*source);
    }
  }
  run.SetHeaderTypeState(where.state);
  if (where.end_record && where.end_record->comment_length > 0) {
    std::string comment(where.end_record->comment_length, '\0');
    if (source->ReadAt(where.end_record->CommentPosition(), comment.data(), comment.size()) ==
        static_cast<int64_t>(comment.size()))
      run.SetArchiveComment(std::move(comment));
  }

  // A damaged directory: the application decides whether the local headers are worth walking.
  if (!multi_volume && (!where.state.Contains(htCentral) || !where.state.Contains(htEnding)) &&
      !run.AskWalkDamagedDirectory(where.state)) {
    return;
  }

  const bool central = where.state.Contains(htCentral);
  // An archive without entries (the end record alone, perhaps with a comment): nothing to walk.
  if (central && !where.first_central) return;
  int64_t start;
  if (central) {
    start = where.result;
  } else {
    start = where.result > 0 ? where.result : std::max<int64_t>(run.Location().offset_start, 0);
  }
  run.SetOffsetStart(start);
  const EndRecordKind end_kind = where.end_record ? where.end_record->kind : EndRecordKind::kPlain;
  const uint32_t last_disk = where.end_record ? where.end_record->this_disk : 0;
  const bool local_verified = where.state.Contains(htLocal);
  const TSelectionRule rule = central ? TSelectionRule::kFull : TSelectionRule::kSimple;

  // The directory was found but not the first local header it names: every entry is suspect.
  EntryWarning unverified(kMsgBadFileHeader);
  // A directory (or a local header) whose sizes cannot be real is damaged; its entry is not listed.
  EntryWarning impossible(kMsgBadFileHeader);
  const int64_t file_size = source->Size();

  ZipDirectoryWalker walker(*source, start, central, where.sfx_prefix_size, end_kind);
  ZipEntryRecord r;
  while (!run.Cancelled() && walker.Next(r)) {
    TEntryInfo& e = run.Entry();
    e.name = EntryNameOf(r, run.TranslateOemChar());
    e.is_directory = IsDirectory(r, e.name);
    run.HeaderRead(e.name);
    if (central && !local_verified && !multi_volume) unverified.Add(e.name);
    if (ImpossibleSizes(r, file_size, multi_volume)) {
      impossible.Add(e.name);
      continue;
    }

    if (!run.Selected(e.name, rule) || (central && e.is_directory && !run.ShowEmptyDirs())) continue;

    e.date = DosDateTimeToDateTime(r.header.DosDateTime());
    e.encrypted = r.Encrypted();
    e.unpacked_size = static_cast<int64_t>(std::min<uint64_t>(r.uncompressed_size, INT64_MAX));
    e.packed_size = PackedSizeShown(r);
    e.crc = r.header.crc;
    e.method = r.header.method;
    e.flags = r.header.flags;
    e.external_attr = r.header.external_attributes;
    e.internal_attr = r.header.internal_attributes;
    e.version_made_by = r.header.version_made_by;
    e.version_needed = r.header.version_needed;
    e.comment = r.comment;
    e.method_name = (e.is_directory || (r.header.external_attributes & kDosVolumeLabel))
                        ? std::string()
                        : MethodNameOf(r);
    e.ratio = Ratio(e.unpacked_size, e.packed_size);
    if (type == atZipDS) {
      char label[32];
      std::snprintf(label, sizeof label, "PKBACK# %03u", r.disk + 1);
      e.volume_name = label;
    } else if (type == atZipMV) {
      e.volume_name = SplitVolumeName(run.ArchiveFile(), r.disk, last_disk);
    } else {
      e.volume_name = run.ArchiveFile();
    }
    run.SetOffsetStart(r.header_position);
    run.ReportEntry(r.local_header_position);
  }
  unverified.Report(run);
  impossible.Report(run);

  switch (walker.End()) {
    case WalkEnd::kBadFirstHeader:
      run.Error(run.ArchiveFile(), "", kMsgBadFileHeader);
      break;
    case WalkEnd::kUnreadable:
      run.Error(run.ArchiveFile(), "", kMsgHeaderNotFound);
      break;
    case WalkEnd::kTruncated:
      run.Error(run.ArchiveFile(), "", kMsgUnexpectedEndOfFile);
      break;
    default:
      break;
  }
}

}  // namespace orvix::zip
