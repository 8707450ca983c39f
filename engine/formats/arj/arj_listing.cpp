#include "engine/formats/arj/arj_listing.h"

#include <memory>
#include <set>
#include <string>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/file_source.h"
#include "engine/core/header_walk.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/core/volume_names.h"
#include "engine/formats/arj/arj_format.h"
#include "engine/formats/arj/arj_headers.h"
#include "platform/file.h"

namespace orvix::arj {
namespace {

constexpr uint8_t kHostUnix = 2;

// Hosts whose names use the OEM code page: MS-DOS, OS/2, Windows 95 and NT.
bool DosHost(uint8_t host) {
  return host == 0 || host == 5 || host == 10 || host == 11;
}

std::string EntryNameOf(const ArjHeader& h, bool translate_oem) {
  TNameOrigin origin;
  origin.dos_separators = (h.flags & kFlagPathSym) == 0;
  if (h.host_os == kHostUnix) {
    origin.charset = TNameCharset::kUtf8;
  } else if (DosHost(h.host_os)) {
    origin.charset = TNameCharset::kOem;
  }
  std::string name = StoredNameToInternal(h.name, origin, translate_oem);
  if (h.file_type == kFileDirectory && !name.empty() && name.back() != '/') name += '/';
  return name;
}

// One volume file of the set, open.
struct Volume {
  std::string path;
  platform::File file;
  std::unique_ptr<FileSource> source;

  bool Open(const std::string& name) {
    path = name;
    file = platform::File::OpenRead(name);
    if (!file.IsOpen()) return false;
    source = std::make_unique<FileSource>(file);
    return true;
  }
};

// The main header of a volume (its comment is the archive's), and where its first local header
// lies; -1 when it is missing or damaged.
int64_t FirstLocalHeader(const RandomAccessSource& source, int64_t start, bool& multi_volume, std::string& comment) {
  ArjHeader main;
  if (ReadArjHeader(source, start, main) != ArjRead::kOk) return -1;
  multi_volume = (main.flags & kFlagVolume) != 0;
  comment = main.comment;
  return main.position + main.header_size;
}

}  // namespace

void ListArj(TListRun& run) {
  Volume volume;
  if (!volume.Open(run.ArchiveFile())) {
    run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  bool multi_volume = false;
  std::string comment;
  int64_t pos =
      FirstLocalHeader(*volume.source, std::max<int64_t>(run.Location().offset_start, 0), multi_volume, comment);
  if (pos < 0) {
    run.Error(run.ArchiveFile(), "", kMsgBadFileHeader);
    return;
  }
  run.SetArchiveComment(std::move(comment));

  const TVolumeNaming& naming = kArjFormat.types[0].volumes;
  std::set<std::string> visited{volume.path};
  ArjHeader h;
  ArjRead r = ArjRead::kEnd;
  while (!run.Cancelled() && (r = ReadArjHeader(*volume.source, pos, h)) == ArjRead::kOk) {
    run.SetOffsetStart(pos);
    pos = h.NextPosition();
    // The rest of an entry already reported from the previous volume.
    if (multi_volume && (h.flags & kFlagExtFile) && !(h.flags & kFlagVolume)) continue;

    int64_t packed = h.compressed;
    int64_t unpacked = h.original;
    const int64_t header_at = h.position;
    // The entry continues in the next volumes: its parts are added up, and the walk goes on in
    // the last volume opened.
    bool complete = true;
    while (h.flags & kFlagVolume) {
      VolumePosition at = VolumeOf(volume.path, naming);
      char letter = at.letter;
      const std::string next = run.RequestVolume(VolumeFileName(volume.path, at.number, naming, letter), at.number);
      if (next.empty() || !visited.insert(next).second || !volume.Open(next)) {
        if (!next.empty()) run.Error(next, "", kMsgErrorOpeningFile);
        run.Cancel();
        complete = false;
        break;
      }
      std::string volume_comment;
      pos = FirstLocalHeader(*volume.source, 0, multi_volume, volume_comment);
      ArjHeader part;
      if (pos < 0 || ReadArjHeader(*volume.source, pos, part) != ArjRead::kOk) {
        run.Error(volume.path, "", kMsgBadFileHeader);
        complete = false;
        break;
      }
      packed += part.compressed;
      unpacked += part.original;
      h.flags = part.flags;
      pos = part.NextPosition();
    }
    if (!complete) return;

    TEntryInfo& e = run.Entry();
    e = TEntryInfo{};
    e.name = EntryNameOf(h, run.TranslateOemChar());
    e.is_directory = h.file_type == kFileDirectory;
    run.HeaderRead(e.name);
    if (!run.Selected(e.name, TSelectionRule::kFull) || (e.is_directory && !run.ShowEmptyDirs())) continue;
    // arj on Unix stores Unix time.
    e.date = h.host_os == kHostUnix ? UnixToDateTime(h.time) : DosDateTimeToDateTime(h.time);
    e.version_made_by = h.version;
    e.version_needed = h.min_version;
    e.packed_size = packed;
    e.unpacked_size = unpacked;
    e.crc = h.crc;
    e.encrypted = (h.flags & kFlagGarbled) != 0;
    e.method = h.method;
    e.method_name = MethodName(run.ArcType(), h.method, {.file_type = h.file_type});
    e.internal_attr = h.access_mode;
    e.external_attr = h.access_mode;
    e.ratio = Ratio(e.unpacked_size, e.packed_size);
    e.volume_name = volume.path;
    run.ReportEntry(header_at);
  }
  if (r == ArjRead::kBad) ReportWalkStopped(run, *volume.source, pos);
}

}  // namespace orvix::arj
