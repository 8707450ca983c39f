#include "engine/formats/blakhole/blakhole_listing.h"

#include <algorithm>
#include <string>

#include "engine/core/conversions.h"
#include "engine/core/directory_reader.h"
#include "engine/core/file_source.h"
#include "engine/core/header_walk.h"
#include "engine/core/list_run.h"
#include "engine/core/messages.h"
#include "engine/formats/blakhole/blakhole_format.h"
#include "engine/formats/blakhole/blakhole_headers.h"
#include "platform/file.h"

namespace orvix::blakhole {
TEntryInfo BhEntryInfo(const BhHeader& h, std::string name, TArcType type) {
  TEntryInfo e;
  e.name = std::move(name);
  e.is_directory = (h.attributes & kAttrDirectory) != 0;
  if (e.is_directory && !e.name.empty() && e.name.back() != '/') e.name += '/';
  e.date = DosDateTimeToDateTime(h.time);
  e.version_made_by = h.version_made_by;
  e.version_needed = h.version_needed;
  e.encrypted = h.Encrypted();
  e.packed_size = e.encrypted && h.packed >= kEncryptionHeaderSize ? h.packed - kEncryptionHeaderSize : h.packed;
  e.unpacked_size = h.unpacked;
  e.crc = h.crc;
  e.method = h.method;
  e.flags = h.flags;
  e.method_name = MethodName(type, h.method, {.flags = h.flags});
  e.internal_attr = h.attributes;
  e.external_attr = h.attributes;
  e.ratio = Ratio(e.unpacked_size, e.packed_size);
  return e;
}

void ListBlakHole(TListRun& run) {
  platform::File file = platform::File::OpenRead(run.ArchiveFile());
  if (!file.IsOpen()) {
    run.Error(run.ArchiveFile(), "", kMsgErrorOpeningFile);
    return;
  }
  FileSource source(file);
  int64_t pos = std::max<int64_t>(run.Location().offset_start, 0);
  BhHeader h;
  BhRead r = BhRead::kEnd;
  while (!run.Cancelled() && (r = ReadBhHeader(source, pos, h)) == BhRead::kOk) {
    run.SetOffsetStart(pos);
    TEntryInfo& e = run.Entry();
    e = BhEntryInfo(h, BhEntryName(h, run.TranslateOemChar()), run.ArcType());
    run.HeaderRead(e.name);
    if (run.Selected(e.name, TSelectionRule::kFull) && (!e.is_directory || run.ShowEmptyDirs())) {
      e.volume_name = run.ArchiveFile();
      run.ReportEntry(pos);
    }
    pos = h.NextPosition();
  }
  if (r == BhRead::kBad) ReportWalkStopped(run, source, pos);
}

}  // namespace orvix::blakhole
